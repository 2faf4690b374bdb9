#!/usr/bin/env bash
# Plays a few frames of every section under apitrace on an Xvfb display, then replays the
# trace with glretrace: the player must survive the tracer (which copies every enabled client
# array at every draw), the replay must draw every frame of the trace, and the replayed frames
# up to the last must be the pictures the player itself wrote of them.
#
# usage: trace_replay_check.sh PLAYER DATA_VFS WORK_DIR
set -euo pipefail

player=$1 data=$2 work=$3

source "$(dirname "$0")/../support/xvfb.sh"
need_tools Xvfb apitrace glretrace compare

rm -rf "$work"
mkdir -p "$work/shots"

start_xvfb "$work" 1024x768x24
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT

# Three frames half a second apart in each of the fourteen sections, each pictured by the
# player, plus the frames of the one-minute steps between them.
step=60000
shots=30000,30500,31000,62000,62500,63000,70000,70500,71000,86000,86500,87000,100000,100500,101000
shots+=,118000,118500,119000,135000,135500,136000,165000,165500,166000,179000,179500,180000
shots+=,183000,183500,184000,196000,196500,197000,220000,220500,221000,240500,241000,241500
shots+=,250000,250500,251000
last=251000

# The tracer's wrapper is preloaded ahead of the sanitizer's runtime; the player's own leaks
# are the other tests' business, the wrapper's are not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

status=0
apitrace trace --output "$work/show.trace" "$player" --windowed --no-launcher --data "$data" \
  --step "$step" --snapshot "$shots" --out "$work/shots" >"$work/trace.log" 2>&1 || status=$?
if ((status != 0)); then
  echo "the player under apitrace exited with status $status:" >&2
  tail -n 40 "$work/trace.log" >&2
  exit 1
fi

# The show frames the player drew, in order: from 0, each a step after the one before or the
# next shot, whichever comes first, up to the last shot.
mapfile -t pictured < <(tr ',' '\n' <<<"$shots" | sort -n -u)
frames=(0)
for shot in "${pictured[@]}"; do
  while (( ${frames[-1]} + step < shot )); do frames+=($(( ${frames[-1]} + step ))); done
  if (( shot > ${frames[-1]} )); then frames+=("$shot"); fi
done
expected=${#frames[@]}

traced=$(apitrace info "$work/show.trace" | sed -n 's/.*"FramesCount": *\([0-9]*\).*/\1/p')
if [[ -z "$traced" ]] || (( traced < expected )); then
  echo "the trace holds ${traced:-no} frames; the player drew $expected" >&2
  exit 1
fi

# A picture of every frame the replay draws, taken before its swap.
mkdir "$work/replay"
glretrace --snapshot=frame --snapshot-prefix="$work/replay/" "$work/show.trace" >"$work/replay.log" 2>&1 ||
  { echo "glretrace failed:" >&2; tail -n 40 "$work/replay.log" >&2; exit 1; }
replayed=$(find "$work/replay" -name '*.png' | wc -l)
if (( replayed != traced )); then
  echo "glretrace drew $replayed of the trace's $traced frames:" >&2
  tail -n 40 "$work/replay.log" >&2
  exit 1
fi

# The show's frames are the trace's last ones, after the loading picture's. Each picture the
# player wrote is compared with the replayed frame in its place, by the root-mean-square
# difference over all channels (0 to 1). llvmpipe replays the same calls to the same pixels,
# except where a pass blends by the destination alpha: glretrace draws into a visual with an
# alpha channel and the player's window has none (a specular bump grid's highlights, the
# rewind montage: at most 0.013).
mapfile -t replayed_images < <(find "$work/replay" -name '*.png' | sort)
first=$(( traced - expected ))
worst=0
for i in "${!frames[@]}"; do
  own="$work/shots/shot-${frames[i]}.png"
  [[ -e "$own" ]] || continue
  replay_image=${replayed_images[first + i]}
  # compare's status says whether the pictures differ at all; the figure says by how much.
  difference=$( (compare -metric RMSE "$replay_image" "$own" null: 2>&1 || true) | sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p')
  if [[ -z "$difference" ]] || ! awk -v d="$difference" 'BEGIN { exit !(d <= 0.02) }'; then
    echo "the replayed frame at ${frames[i]} ms ($replay_image) differs from the player's:" \
      "RMSE ${difference:-unknown}, at most 0.02" >&2
    exit 1
  fi
  worst=$(awk -v a="$worst" -v b="$difference" 'BEGIN { print (b > a ? b : a) }')
done
if [[ ! -e "$work/shots/shot-$last.png" ]]; then
  echo "the player wrote no picture of its last frame" >&2
  exit 1
fi
echo "traced $traced frames, replayed $replayed; largest RMSE of a pictured frame $worst"
# The trace runs to hundreds of megabytes: kept only when something failed.
rm -f "$work/show.trace"
