#!/usr/bin/env bash
# Resumable upload (tus) benchmarks, in one run (bench/tus_bench.mjs):
#   - 1 GiB the page's way (its chunks, one PATCH each) against one multipart /upload;
#   - tus-js-client against razorezi and against @tus/server (file store);
#   - the page's way cut every 64 MiB against the same upload uncut;
#   - razorezi's resident memory during each;
#   - then tests/tus with 1 GiB: cuts every 5 MiB and six stalls.
# Writes the section "Resumable uploads (tus)" of bench/RESULTS.md. Runs inside
# a loopback-only network namespace and stops by itself.
#   bench/tus.sh [path/to/razorezi]     (default: build-release/razorezi)
#   TUS_BENCH_SIZE=256MiB TUS_BENCH_ROUNDS=1 bench/tus.sh    (a quick look; TUS_BENCH_RESULTS= writes nothing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-release/razorezi}}
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
require_tools node
[ -d "$root/tests/tus/node_modules/tus-js-client" ] ||
  { echo "tests/tus has no npm packages: run scripts/install-deps" >&2; exit 2; }
export TUS_BENCH_RESULTS=${TUS_BENCH_RESULTS-$root/bench/RESULTS.md}
exec timeout 3600 "$root/scripts/netns" node "$root/bench/tus_bench.mjs"
