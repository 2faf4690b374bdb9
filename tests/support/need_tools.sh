# Sourced by the test scripts: need_tools TOOL... ends the script with a message when one of
# the programs it runs is not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "needs $tool (scripts/deps.sh --test installs it)" >&2
      exit 1
    fi
  done
}
