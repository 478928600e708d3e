#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the fuzzers need. Does nothing when they are
# all there already, so it is safe to run before every build. With --desktop-checks it also
# installs what the scripts that look at the window as a person would need (a virtual display, a
# pointer driver, a screenshot tool and a real file manager); the tests do not.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libplist-dev libicu-dev libssl-dev libsqlite3-dev libheif-dev
  # libjpeg-turbo's library, which writes the JPEGs of a compatible export (export --compatible)
  libjpeg62-turbo-dev
  # Exiv2, which reads when a photo was taken from its EXIF where the phone's photo library does not say
  libexiv2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl
  clang libclang-rt-14-dev
  # The formatter the tree is laid out with: Debian 12's is version 14, which scripts/check-format.sh expects.
  clang-format
  # The export test onto a loop-mounted exFAT image, the file system of USB sticks and camera cards.
  exfatprogs exfat-fuse
  qt6-base-dev
  # Qt Multimedia, which plays a video or a Live Photo's motion in the viewer (GStreamer underneath)
  qt6-multimedia-dev gstreamer1.0-plugins-good gstreamer1.0-libav
  # lupdate, which writes the translation template of every text the window shows
  qt6-l10n-tools qt6-tools-dev
  # FFmpeg's libraries, which decode a video's first frame for its tile; ffmpeg itself is the
  # yardstick of the video tile benchmark
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  # djpeg, the yardstick of the thumbnail benchmark
  libjpeg-turbo-progs
  # valgrind, which watches the stores of the libraries the sanitizers cannot see into (FFmpeg and
  # the others) in a test and in the replay of the fuzzers' inputs
  valgrind
  # The Debian package's library dependencies (dpkg-shlibdeps) and the check of its desktop entry
  dpkg-dev desktop-file-utils
  # man(1) and groff, which format and check the tool's manual page in the tests
  man-db groff-base
)
if [ "${1:-}" = --desktop-checks ]; then
  # scripts/screenshots.sh and scripts/drag-to-file-manager.sh
  # openbox: a window manager, so that the screenshots show dialogs where a desktop puts them
  packages+=(xvfb xauth xdotool imagemagick dbus-daemon pcmanfm-qt openbox)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
