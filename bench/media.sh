#!/usr/bin/env bash
# Bulk ZIP and thumbnail benchmarks (see bench/media_bench.py):
#   bench/media.sh [path/to/razorezi] [zip] [thumbnails] [latency] [zip-latency]
# Runs inside a loopback-only network namespace and stops by itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${RAZOREZI_BIN:-$root/build-release/razorezi}
if [ $# -gt 0 ] && [ -x "$1" ]; then bin=$1; shift; fi
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
require_tools zip vipsthumbnail /usr/bin/convert
exec timeout 1200 "$root/scripts/netns" /usr/bin/python3 "$root/bench/media_bench.py" "$@"
