#!/usr/bin/env bash
# Download and listing benchmarks against Debian's nginx, in one run:
#   - a 1 GiB file over loopback (nginx with sendfile on): throughput ratio,
#     server CPU seconds per GiB;
#   - a 10,000-entry folder as /api/files vs nginx's JSON autoindex: ratio of
#     request times (wrk);
#   - razorezi's peak RSS.
# Runs inside a loopback-only network namespace and stops by itself.
#   bench/download.sh [path/to/razorezi]     (default: build-bench/razorezi)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-bench/razorezi}}
[ -x "$bin" ] || {
  echo "no razorezi binary at $bin; build one without sanitizers:" >&2
  echo "  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAZOREZI_SANITIZE=OFF -DRAZOREZI_TESTS=OFF && ninja -C build-bench" >&2
  exit 2
}
for tool in nginx wrk curl; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps bench" >&2; exit 2; }
done
export RAZOREZI_BIN=$(realpath "$bin")
exec timeout 900 "$root/scripts/netns" /usr/bin/python3 "$root/bench/store_bench.py"
