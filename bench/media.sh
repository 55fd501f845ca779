#!/usr/bin/env bash
# Bulk ZIP and thumbnail benchmarks (see bench/media_bench.py):
#   bench/media.sh [path/to/razorezi] [zip] [thumbnails]
# Runs inside a loopback-only network namespace and stops by itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${RAZOREZI_BIN:-$root/build-bench/razorezi}
if [ $# -gt 0 ] && [ -x "$1" ]; then bin=$1; shift; fi
[ -x "$bin" ] || {
  echo "no razorezi binary at $bin; build one without sanitizers:" >&2
  echo "  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAZOREZI_SANITIZE=OFF -DRAZOREZI_TESTS=OFF && ninja -C build-bench" >&2
  exit 2
}
for tool in zip vipsthumbnail /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps bench" >&2; exit 2; }
done
export RAZOREZI_BIN=$(realpath "$bin")
exec timeout 1200 "$root/scripts/netns" /usr/bin/python3 "$root/bench/media_bench.py" "$@"
