#!/usr/bin/env bash
# Idle connections against a download, in one run:
#   - 10,000 connections that send nothing, held while a 1 GiB file downloads:
#     throughput ratio against the same download without them;
#   - razorezi's resident memory while they are held.
# Runs inside a loopback-only network namespace and stops by itself.
#   bench/idle.sh [path/to/razorezi]     (default: build-release/razorezi)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-release/razorezi}}
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
exec timeout 900 "$root/scripts/netns" /usr/bin/python3 "$root/bench/idle_bench.py"
