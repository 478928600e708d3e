#!/usr/bin/env bash
# Looks at the desktop application as a person would: starts it under a virtual X display on the
# sample backups (plus an encrypted one and a very large one), clicks through it and saves
# screenshots in BUILD/screenshots. Needs Xvfb, xdotool and ImageMagick's import; the tests do not.
#   SCREENSHOT_DISPLAY=N   the virtual display's number (99 unless told)
#   SCREENSHOT_SCREEN=WxH  its size (1280x800 unless told)
#   SCREENSHOT_SCALE=2     Qt's scale factor (QT_SCALE_FACTOR), the clicks scaled with it
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh --desktop-checks
build=${1:-build}
for tool in Xvfb xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh needs $tool" >&2; exit 1; }
done
home=$build/screenshot-home
root="$home/Library/Application Support/MobileSync/Backup"
shots=$build/screenshots
rm -rf "$home" "$shots" && mkdir -p "$shots"
"$build/tools/samplegen/fotolode-samples" "$root" >/dev/null

python3 - "$root" <<'PY'
import datetime, os, plistlib, shutil, sqlite3, sys, time
root = sys.argv[1]
# An encrypted copy of the newest iPad backup.
source = os.path.join(root, "3f1c2b7e9a0d4c5b8e6f7a8b9c0d1e2f3a4b5c6d")
locked = os.path.join(root, "encrypted-ipad")
shutil.copytree(source, locked)
with open(os.path.join(locked, "Manifest.plist"), "wb") as f:
    plistlib.dump({"IsEncrypted": True}, f, fmt=plistlib.FMT_BINARY)
info = plistlib.load(open(os.path.join(locked, "Info.plist"), "rb"))
info["Device Name"] = "Locked iPad"
info["Last Backup Date"] = datetime.datetime(2024, 1, 10, 12, 0, 0)
plistlib.dump(info, open(os.path.join(locked, "Info.plist"), "wb"))
stamp = time.mktime((2024, 1, 10, 12, 0, 0, 0, 0, 0))
os.utime(os.path.join(locked, "Info.plist"), (stamp, stamp))
# An iPod touch, the oldest device, so that its row (with the iPod's icon) comes last.
for name in sorted(os.listdir(root)):
    plist = os.path.join(root, name, "Info.plist")
    if os.path.exists(plist) and plistlib.load(open(plist, "rb")).get("Device Name") == "First iPhone":
        ipod = os.path.join(root, "music-ipod")
        shutil.copytree(os.path.join(root, name), ipod)
        info = plistlib.load(open(os.path.join(ipod, "Info.plist"), "rb"))
        info.update({"Device Name": "Music iPod", "Product Type": "iPod1,1"})
        info["Last Backup Date"] = datetime.datetime(2008, 5, 1, 12, 0, 0)
        plistlib.dump(info, open(os.path.join(ipod, "Info.plist"), "wb"))
        stamp = time.mktime((2008, 5, 1, 12, 0, 0, 0, 0, 0))
        os.utime(os.path.join(ipod, "Info.plist"), (stamp, stamp))
        break
# A catalogue large enough that its loading can be seen.
big = os.path.join(root, "big-iphone")
os.makedirs(big)
plistlib.dump({"Device Name": "Big iPhone", "Product Version": "17.2", "Product Type": "iPhone15,2"},
              open(os.path.join(big, "Info.plist"), "wb"))
database = sqlite3.connect(os.path.join(big, "Manifest.db"))
database.execute("CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB)")
database.execute("CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB)")
database.executemany("INSERT INTO Files VALUES (?, 'CameraRollDomain', ?, 1, x'00')",
                     (("%040x" % i, "Media/DCIM/100APPLE/IMG_%07d.JPG" % i) for i in range(3000000)))
database.commit()
database.close()
plistlib.dump({"IsEncrypted": False}, open(os.path.join(big, "Manifest.plist"), "wb"))
stamp = time.mktime((2024, 6, 1, 12, 0, 0, 0, 0, 0))
os.utime(os.path.join(big, "Info.plist"), (stamp, stamp))
PY

display=:${SCREENSHOT_DISPLAY:-99}
screen=${SCREENSHOT_SCREEN:-1280x800}
scale=${SCREENSHOT_SCALE:-1}
Xvfb "$display" -screen 0 "${screen}x24" >/dev/null 2>&1 &
xvfb=$!
sleep 1
# A window manager, so that dialogs sit where a desktop puts them.
wm=
if command -v openbox >/dev/null; then
  DISPLAY=$display openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
fi
DISPLAY=$display HOME=$home QT_SCALE_FACTOR=$scale "$build/Fotolode.app/Contents/MacOS/Fotolode" >"$shots/app.log" 2>&1 &
app=$!
trap 'kill $app $wm $xvfb 2>/dev/null || true' EXIT
sleep 2
shot() { DISPLAY=$display import -window root "$shots/$1.png"; }
# Clicks at a point of the window's own, wherever the window manager placed it.
window=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^Fotolode$' | head -1)
click() {
  DISPLAY=$display xdotool mousemove --window "$window" $(($1 * scale)) $(($2 * scale)) click "${3:-1}"
}
key() { DISPLAY=$display xdotool key "$@"; }
shot launched
# Rows: BIG IPHONE, its backup, LOCKED IPAD, its backup, BEN'S IPHONE, its backup, ...
click 80 54; sleep 0.3; shot loading-spinner
sleep 6; shot big-backup-loaded
click 80 100; sleep 1.5; shot encrypted-alert
# Escape dismisses the alert (Return would take its default, Unlock…).
DISPLAY=$display xdotool key Escape; sleep 0.5; shot encrypted-panel
click 80 146; sleep 1.5; shot photos
click 80 146 3; sleep 0.5; shot context-menu
key Escape; sleep 0.3
# The Help menu, then About Fotolode beneath its separator.
key alt+h; sleep 0.5; shot help-menu
key Down Return; sleep 1; shot about
key Escape; sleep 0.3
# Help ▸ Fotolode Help: the page in the desktop's browser, or the alert that says none can open it.
key F1; sleep 2; shot help
key Escape; sleep 0.3
# The backup shown goes away as on a drive unplugged, and comes back.
shown=$(python3 - "$root" <<'PY'
import os, plistlib, sys
for name in sorted(os.listdir(sys.argv[1])):
    info = os.path.join(sys.argv[1], name, "Info.plist")
    if os.path.exists(info) and plistlib.load(open(info, "rb")).get("Device Name") == "Ben's iPhone":
        print(name)
        break
PY
)
if [ -n "$shown" ]; then
  mv "$root/$shown" "$home/unplugged"
  sleep 2; shot folder-gone
  mv "$home/unplugged" "$root/$shown"
  sleep 5; shot folder-back
fi
echo "screenshots in $shots"
