#!/usr/bin/env bash
# Download and listing benchmarks against Debian's nginx, in one run:
#   - a 1 GiB file over loopback (nginx with sendfile on): throughput ratio,
#     server CPU seconds per GiB;
#   - a 10,000-entry folder as /api/files vs nginx's JSON autoindex: ratio of
#     request times (wrk);
#   - razorezi's peak RSS.
# Runs inside a loopback-only network namespace and stops by itself.
#   bench/download.sh [path/to/razorezi]     (default: build-release/razorezi)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-release/razorezi}}
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
require_tools nginx wrk curl
exec timeout 900 "$root/scripts/netns" /usr/bin/python3 "$root/bench/store_bench.py"
