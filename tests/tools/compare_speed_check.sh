#!/usr/bin/env bash
# tools/compare-speed against two stand-in builds whose timedemo reports a time in
# proportion to the window they were given, the new one in half the old one's time: the
# windows reach the program, the builds run in turns, the first of each pair alternating,
# and the ratios come out per window and over all. A build that reports nothing and a
# window that ends before it starts are refused with status 2.
#
# usage: compare_speed_check.sh TOOL WORK_DIR
set -euo pipefail

tool=$1 work=$2
rm -rf "$work"
mkdir -p "$work/old" "$work/new" "$work/silent"
log=$work/calls.log
# A stand-in player: reports (end - start) / 1000 × FACTOR seconds and logs its name and options.
standin() {
  local name=$1 factor=$2
  cat >"$work/$name/quorvel" <<STANDIN
#!/usr/bin/env bash
echo "$name \$*" >>"$log"
start=0 end=0
while ((\$# > 0)); do
  case \$1 in --start) start=\$2 ;; --end) end=\$2 ;; esac
  shift
done
awk -v s=\$start -v e=\$end 'BEGIN { printf "timedemo: 50 frames in %.2f s, 1.0 fps average\n", (e - s) / 1000 * $factor }'
STANDIN
  chmod +x "$work/$name/quorvel"
  touch "$work/$name/data.vfs"
}
standin old 1
standin new 0.5
printf '#!/usr/bin/env bash\necho "no context" >&2\nexit 1\n' >"$work/silent/quorvel"
chmod +x "$work/silent/quorvel"
touch "$work/silent/data.vfs"

fail() { echo "FAILED: $*" >&2; exit 1; }

report=$("$tool" "$work/old" "$work/new" --pairs 2 --windows 0-1000,2000-5000 -- --resolution 800x600) ||
  fail "the stand-ins were refused: $report"
grep -Eq '^0-1000 +1\.00 +0\.50 +0\.500$' <<<"$report" || fail "the first window's times are wrong: $report"
grep -Eq '^2000-5000 +3\.00 +1\.50 +0\.500$' <<<"$report" || fail "the second window's times are wrong: $report"
grep -q "all 4 pairs: new/old 0.500 (geometric mean), 4.00 s against 8.00 s in total: the new build is 100.0 % faster" \
  <<<"$report" || fail "the summary is wrong: $report"
order=$(cut -d' ' -f1 "$log" | tr '\n' ' ')
[[ $order == "old new old new new old new old " ]] || fail "the builds did not take turns: $order"
grep -q -- "--start 2000 --end 5000 --resolution 800x600" "$log" || fail "a window or an option was not passed on: $(cat "$log")"

set +e
"$tool" "$work/old" "$work/silent" --pairs 1 --windows 0-1000 >/dev/null 2>"$work/err"
status=$?
set -e
((status == 2)) || fail "a build that reported nothing gave status $status"
grep -q "reported no time for 0-1000 ms" "$work/err" || fail "the silent build was not named: $(cat "$work/err")"

set +e
"$tool" "$work/old" "$work/new" --windows 5000-4000 >/dev/null 2>&1
status=$?
set -e
((status == 2)) || fail "a window ending before it starts gave status $status"
echo "compare-speed: ok"
