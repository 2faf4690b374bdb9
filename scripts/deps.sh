#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the content builder, the Debian package
# (cpack -G DEB: dpkg-shlibdeps and file) and the tests need.
# Only what is missing is installed; as a non-root user the install goes through sudo.
set -euo pipefail

build_packages=(
  cmake g++ pkg-config
  libsdl2-dev libimgui-dev zlib1g-dev libmpg123-dev libturbojpeg0-dev libpng-dev
  libcli11-dev libzip-dev libmp3lame-dev libfreetype-dev fonts-dejavu-core
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 nlohmann-json3-dev
  dpkg-dev file  # cpack reads the program's library dependencies with them
  ffmpeg  # --capture encodes through it; the tests probe its videos with ffprobe
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
  xvfb xdotool imagemagick sox libsox-fmt-mp3 mpg123 openscenegraph
  desktop-file-utils
  apitrace  # the trace-and-replay test traces the player and replays it with glretrace
  weston libweston-10-dev  # the Wayland test plays under Weston's headless backend, with a module of its own
)

want=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then want+=("${test_packages[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
