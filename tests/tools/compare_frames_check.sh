#!/usr/bin/env bash
# tools/compare-frames against two builds that draw the same frames and against one whose
# frames differ by three levels in one pixel: the first passes with 0, the second is caught
# and named, and a limit of three, or one pixel allowed over the limit, lets it through.
#
# usage: compare_frames_check.sh TOOL PLAYER DATA_VFS WORK_DIR
set -euo pipefail

tool=$1 player=$2 data=$3 work=$4
rm -rf "$work"
mkdir -p "$work/same" "$work/changed"
for build in same changed; do ln -s "$data" "$work/$build/data.vfs"; done
ln -s "$player" "$work/same/quorvel"
# Plays the real build, then raises the red of one pixel of every frame by three levels.
cat >"$work/changed/quorvel" <<WRAPPER
#!/usr/bin/env bash
set -euo pipefail
"$player" "\$@"
out=
while ((\$# > 0)); do [[ \$1 == --out ]] && out=\$2; shift; done
for shot in "\$out"/shot-*.png; do
  convert "\$shot" -channel R -fx 'i == 7 && j == 5 ? (u > 0.5 ? u - 3/255 : u + 3/255) : u' "\$shot.tmp.png"
  mv "\$shot.tmp.png" "\$shot"
done
WRAPPER
chmod +x "$work/changed/quorvel"

fail() { echo "FAILED: $*" >&2; exit 1; }
times=100,600

report=$("$tool" "$work/same" "$work/same" --times "$times") || fail "identical builds were refused: $report"
grep -q "largest difference 0 levels" <<<"$report" || fail "identical builds differ: $report"

set +e
report=$("$tool" "$work/same" "$work/changed" --times "$times")
status=$?
set -e
((status == 1)) || fail "a change of 3 levels passed the limit of 2 (status $status): $report"
grep -q "largest difference 3 levels" <<<"$report" || fail "the change was not measured as 3 levels: $report"
grep -Eq "^ +600 ms +3$" <<<"$report" || fail "the frame at 600 ms was not named: $report"

"$tool" "$work/same" "$work/changed" --times "$times" --limit 3 >/dev/null || fail "--limit 3 refused a change of 3"
# Counting pixels: one pixel over the limit passes when one is allowed, and is counted.
report=$("$tool" "$work/same" "$work/changed" --times "$times" --allow-pixels 1) ||
  fail "--allow-pixels 1 refused one pixel over the limit: $report"
grep -Eq "^ +600 ms +3 +\(1 pixels over 2\)$" <<<"$report" || fail "the pixel over the limit was not counted: $report"
echo "compare-frames: ok"
