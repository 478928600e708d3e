#!/usr/bin/env bash
# The main job on the bundled sample backups: builds, writes a sample backup root, lists its
# devices, then lists and exports the photos of every backup; then starts the desktop application
# on the same backups when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
root=build/sample-backups
exported=build/exported-photos
build/tools/samplegen/fotolode-samples "$root"
rm -rf "$exported"

echo
echo "== fotolode devices --root $root"
build/cli/fotolode devices --root "$root" 2>/dev/null

for backup in "$root"/*/; do
  backup=${backup%/}
  name=$(basename "$backup")
  echo
  echo "== fotolode photos $backup"
  build/cli/fotolode photos "$backup" 2>/dev/null
  echo "== fotolode export $backup $exported/$name"
  build/cli/fotolode export "$backup" "$exported/$name" 2>/dev/null || true
done

echo
echo "The exported photos are in $(pwd)/$exported"

# The desktop application on the same samples, where there is a screen to show it on: a home of
# its own whose Mac backup root holds them.
home=build/sample-home
rm -rf "$home"
mkdir -p "$home/Library/Application Support/MobileSync"
cp -a "$root" "$home/Library/Application Support/MobileSync/Backup"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "== starting the desktop application: HOME=$home build/Fotolode.app/Contents/MacOS/Fotolode"
  HOME=$home build/Fotolode.app/Contents/MacOS/Fotolode 2>/dev/null &
else
  echo
  echo "No display here; start the desktop application on the samples with:"
  echo "    HOME=$(pwd)/$home $(pwd)/build/Fotolode.app/Contents/MacOS/Fotolode"
fi
