# Checks shared by the benchmark scripts; sourced, not run.

# Exports RAZOREZI_BIN as the absolute path of $1, or stops when it is not
# an executable.
use_razorezi_binary() {
  [ -x "$1" ] || {
    echo "no razorezi binary at $1; build one without sanitizers:" >&2
    echo "  scripts/build release" >&2
    exit 2
  }
  RAZOREZI_BIN=$(realpath "$1")
  export RAZOREZI_BIN
}

# Stops unless every named tool is on the PATH.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps bench" >&2; exit 2; }
  done
}
