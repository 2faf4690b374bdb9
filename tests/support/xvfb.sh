# Sourced by the tests that play the show on an X display of their own.

source "$(dirname "${BASH_SOURCE[0]}")/need_tools.sh"

# start_xvfb WORK SCREEN: starts Xvfb with one screen of SCREEN (WxHxDEPTH), its log in
# WORK/xvfb.log, sets xvfb_pid and exports DISPLAY. -displayfd names a free display, so
# parallel tests do not collide. The caller stops it.
start_xvfb() {
  local work=$1 screen=$2
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  if [[ ! -s "$work/display" ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$work/display")"
}
