#!/usr/bin/env bash
# Plays the show with --fullscreen-desktop on a 1600x900 Xvfb screen at the 640x480 mode and
# pictures the root window while it runs: the picture must be scaled to the screen's height,
# 1200x900 from x = 200, between black bars, with no mode switch (Xvfb has none to make).
#
# usage: fullscreen_desktop_check.sh PLAYER DATA_VFS WORK_DIR
set -euo pipefail

player=$1 data=$2 work=$3

source "$(dirname "$0")/../support/xvfb.sh"
need_tools Xvfb import convert

rm -rf "$work"
mkdir -p "$work/shots"

start_xvfb "$work" 1600x900x24
player_pid=
cleanup() {
  [[ -n "$player_pid" ]] && kill "$player_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# The last three seconds of the show: the loading picture, then the logo, then the end.
"$player" --no-launcher --fullscreen-desktop --resolution 640x480 --data "$data" --start 250000 \
  >"$work/player.log" 2>&1 &
player_pid=$!
n=0
while kill -0 "$player_pid" 2>/dev/null && ((n < 2000)); do
  n=$((n + 1))
  import -window root "$work/shots/shot-$n.png" 2>/dev/null || true
  sleep 0.2
done
status=0
wait "$player_pid" || status=$?
player_pid=
if ((status != 0)); then
  echo "the player exited with status $status:" >&2
  tail -n 40 "$work/player.log" >&2
  exit 1
fi

# Brightest sample (maxima) or mean of a rectangle WxH+X+Y of a shot, from 0 to 1.
measure() { convert "$1" -crop "$2" +repage -format "%[fx:$3]" info:; }
placed=0
for shot in "$work"/shots/*.png; do
  [[ -s "$shot" ]] || continue
  # Nothing on screen yet, or the window gone.
  awk -v m="$(measure "$shot" 1200x900+200+0 mean)" 'BEGIN { exit !(m > 0.02) }' || continue
  left=$(measure "$shot" 200x900+0+0 maxima)
  right=$(measure "$shot" 200x900+1400+0 maxima)
  if [[ "$left" != 0 || "$right" != 0 ]]; then
    echo "$shot: the bars are not black (brightest $left left, $right right)" >&2
    exit 1
  fi
  # The picture's outer columns are drawn: it is 1200 pixels wide, not 640 in a corner.
  if awk -v l="$(measure "$shot" 8x900+200+0 mean)" -v r="$(measure "$shot" 8x900+1392+0 mean)" \
      'BEGIN { exit !(l > 0.005 && r > 0.005) }'; then
    placed=$((placed + 1))
  fi
done
if ((placed == 0)); then
  echo "no picture of the root window showed the show scaled to 1200x900 at x = 200 (${n} pictures)" >&2
  exit 1
fi
echo "$placed of $n pictures of the root window show the picture placed"
