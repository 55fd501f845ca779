#!/usr/bin/env bash
# Hub fan-out of one board text to 1,000 connected pages: worst delay from
# the post's reply to the last page's event, against the listing refresh
# after an upload on the same pages. Runs inside a loopback-only network
# namespace and stops by itself.
#   bench/text-board.sh [path/to/razorezi]     (default: build-release/razorezi)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-release/razorezi}}
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
exec timeout 600 "$root/scripts/netns" /usr/bin/python3 "$root/bench/text_board_bench.py"
