#!/usr/bin/env bash
# Upload and notification benchmarks, in one run:
#   - a 2 GiB file in one multipart request over loopback, against writing the
#     same bytes with `cat > file`: throughput ratio, server CPU seconds per GiB;
#   - 1,000 WebSocket clients connected, one upload: worst delay from the
#     upload's reply to the refresh event at any client;
#   - razorezi's peak RSS.
# Runs inside a loopback-only network namespace and stops by itself.
#   bench/upload.sh [path/to/razorezi]     (default: build-release/razorezi)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-release/razorezi}}
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
exec timeout 900 "$root/scripts/netns" /usr/bin/python3 "$root/bench/upload_bench.py"
