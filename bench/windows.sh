#!/usr/bin/env bash
# The Windows build under wine against the Linux build, in one run: download
# of a 1 GiB file, upload of 1 GiB as one multipart request and listing of a
# 10,000-entry folder, both builds serving the same share, rounds alternating.
# Prints the ratios wine/Linux and writes them into the section "Windows
# build under wine" of bench/RESULTS.md.
# Wine runs inside the loopback-only network namespace with a prefix of its
# own (build-windows/wine-bench, or RAZOREZI_WINE_BENCH_PREFIX), so a test
# run using build-windows/wine is not disturbed; its server is stopped at
# the end.
#   bench/windows.sh [path/to/razorezi] [path/to/razorezi.exe]
#   (defaults: build-release/razorezi and build-windows/razorezi.exe)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-release/razorezi}}
exe=${2:-${RAZOREZI_WINDOWS_EXE:-$root/build-windows/razorezi.exe}}
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
[ -f "$exe" ] || {
  echo "no razorezi.exe at $exe; build it: scripts/build windows --no-qt" >&2
  exit 2
}
require_tools wine wineserver wineboot wrk curl
RAZOREZI_WINDOWS_EXE=$(realpath "$exe")
WINEPREFIX=${RAZOREZI_WINE_BENCH_PREFIX:-$root/build-windows/wine-bench}
mkdir -p "$WINEPREFIX"
WINEPREFIX=$(realpath "$WINEPREFIX")
export RAZOREZI_WINDOWS_EXE WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$root/bench/logs"
log="$root/bench/logs/windows.log"
timeout 900 "$root/scripts/netns" /usr/bin/python3 "$root/bench/windows_bench.py" | tee "$log"
/usr/bin/python3 "$root/bench/windows_bench.py" --record "$log" "$root/bench/RESULTS.md"
