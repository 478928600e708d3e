#!/usr/bin/env bash
# Drags two photos from the desktop application's grid onto a folder window of a real file manager
# (pcmanfm-qt) under a virtual X display, driven with xdotool, and checks that they arrive there
# byte for byte, and that the application's temporary copies go when it quits. It needs a built
# tree (scripts/build.sh) and Xvfb, xdotool, dbus-run-session and pcmanfm-qt
# (it installs them with scripts/install-dependencies.sh --desktop-checks). It clicks at fixed places of the window as it
# lays itself out at its first size without a window manager, so it stays out of the unit tests;
# run it after changing the drag: bash scripts/drag-to-file-manager.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh --desktop-checks
build=${1:-build}
for tool in Xvfb xdotool dbus-run-session pcmanfm-qt; do
  command -v "$tool" >/dev/null || { echo "drag-to-file-manager.sh needs $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/fotolode-drag-XXXXXX)
home=$work/home
root="$home/Library/Application Support/MobileSync/Backup"
destination=$work/destination
expected=$work/expected
runtime=$work/runtime
mkdir -p "$destination" "$runtime" && chmod 700 "$runtime"
"$build/tools/samplegen/fotolode-samples" "$root" >/dev/null
# What the command-line export of the same backup writes: the bytes the drop must bring.
"$build/cli/fotolode" export "$root/3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d" "$expected" >/dev/null 2>&1

display=:${DRAG_DISPLAY:-98}
export DISPLAY=$display
pids=()
cleanup() {
  # The file manager first: dbus-run-session then ends its bus itself.
  [ -n "${manager_pid:-}" ] && kill "$manager_pid" 2>/dev/null && sleep 0.5
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1600x900x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
HOME=$home TMPDIR=$work XDG_RUNTIME_DIR=$runtime "$build/ui/Fotolode" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
HOME=$home XDG_RUNTIME_DIR=$runtime dbus-run-session -- pcmanfm-qt "$destination" >"$work/fm.log" 2>&1 &
pids+=($!)
manager=$(xdotool search --sync --onlyvisible --class pcmanfm-qt | head -1)
manager_pid=$(xdotool getwindowpid "$manager" 2>/dev/null || true)
xdotool windowmove "$manager" 1000 50 windowsize "$manager" 580 500
sleep 2

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
# Rows of the source list: BEN'S IPHONE, its backup, OFFICE IPAD, its May 2, 2013 backup (six photos).
click 77 100
sleep 1.5
# Its first photo, IMG_0001.JPG, then with Control its fourth, IMG_0004.PNG.
click 277 75
xdotool keydown ctrl; click 613 75; xdotool keyup ctrl
# Press on the fourth photo and drag across to the empty folder's view.
xdotool mousemove 613 75 mousedown 1
sleep 0.2
for x in 620 640 700 800 900 1000 1100 1200 1300 1363; do xdotool mousemove "$x" 200; sleep 0.1; done
xdotool mousemove 1363 319; sleep 0.5
xdotool mousemove 1365 321; sleep 0.5
xdotool mouseup 1
sleep 1.5
# pcmanfm-qt asks what to do with the dropped files; its first choice is "Copy here".
click 1425 333
sleep 2

status=0
names=$(cd "$destination" && ls | tr '\n' ' ')
if [ "$names" != "IMG_0001.JPG IMG_0004.PNG " ]; then
  echo "FAIL: the folder holds: ${names:-nothing}" >&2
  status=1
fi
for name in IMG_0001.JPG IMG_0004.PNG; do
  if [ -f "$destination/$name" ] && ! cmp -s "$destination/$name" "$expected/$name"; then
    echo "FAIL: $name differs from the photo in the backup" >&2
    status=1
  fi
done
staged=$(ls -d "$work"/fotolode-files-* 2>/dev/null || true)
[ -n "$staged" ] || { echo "FAIL: no temporary copies were made" >&2; status=1; }

# Quitting removes the temporary copies.
xdotool mousemove 500 400 click 1 key ctrl+q
for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
if [ -n "$staged" ] && [ -e "$staged" ]; then
  echo "FAIL: $staged is still there after quitting" >&2
  status=1
fi
[ $status -eq 0 ] && echo "ok: IMG_0001.JPG and IMG_0004.PNG arrived in the file manager's folder, byte for byte"
exit $status
