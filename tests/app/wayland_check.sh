#!/usr/bin/env bash
# Plays the show under Weston's headless backend through SDL's Wayland driver: a few seconds
# in a window on the wall clock, which must end by itself with status 0, then a snapshot on
# the virtual clock, which must be a picture, not a black frame. Weston and the player get a
# runtime folder of their own, removed afterwards.
#
# usage: wayland_check.sh PLAYER DATA_VFS SEAT_MODULE WORK_DIR
set -euo pipefail

player=$1 data=$2 seat_module=$3 work=$4

source "$(dirname "$0")/../support/need_tools.sh"
need_tools weston convert

rm -rf "$work"
mkdir -p "$work/shots"

# Made private (0700) by mktemp, as Wayland expects of a runtime folder.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wayland.XXXXXX")
weston_pid=
cleanup() {
  if [[ -n "$weston_pid" ]]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime
export QUORVEL_WESTON_READY=$runtime/ready
weston --backend=headless-backend.so --socket=quorvel --no-config --idle-time=0 \
  --modules="$seat_module" >"$work/weston.log" 2>&1 &
weston_pid=$!
# The seat module makes the file once the compositor's loop runs; the bound is for a loaded
# machine, not an expected start-up time.
for _ in $(seq 600); do
  [[ -e "$QUORVEL_WESTON_READY" ]] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [[ ! -e "$QUORVEL_WESTON_READY" ]]; then
  echo "weston did not start:" >&2
  tail -n 40 "$work/weston.log" >&2
  exit 1
fi

export WAYLAND_DISPLAY=quorvel SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy
unset DISPLAY

run() {
  local name=$1
  shift
  local status=0
  "$player" --windowed --no-launcher --data "$data" "$@" >"$work/$name.log" 2>&1 || status=$?
  if ((status != 0)); then
    echo "the player ($name: $*) exited with status $status under Wayland:" >&2
    tail -n 40 "$work/$name.log" >&2
    exit 1
  fi
}

# The last three seconds of the show, paced by the compositor's frame callbacks.
run window --start 250000
# A moment of the opening scene, read back from the Wayland window's back buffer.
shot=30000
run snapshot --snapshot "$shot" --step 5000 --out "$work/shots"

mean=$(convert "$work/shots/shot-$shot.png" -colorspace Gray -format '%[fx:mean]' info:)
if ! awk -v m="$mean" 'BEGIN { exit !(m >= 0.05) }'; then
  echo "the snapshot at $shot ms under Wayland is black: mean grey $mean" >&2
  exit 1
fi
echo "played under Weston's headless backend; the snapshot at $shot ms has a mean grey of $mean"
