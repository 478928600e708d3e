#!/usr/bin/env bash
# The main job on the bundled sample backups: builds, writes a sample backup root, lists its
# devices, then lists and exports the photos of every backup.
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
