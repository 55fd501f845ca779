#!/usr/bin/env bash
# Secure-mode benchmarks, in one run:
#   - a 1 GiB download over HTTPS against nginx over HTTPS with a certificate
#     of the same authority, key type and cipher: throughput ratio and server
#     CPU seconds per GiB for both;
#   - 200 thumbnails, each on a new connection as the page fetches them, over
#     HTTPS (resuming sessions, as browsers do) against the same over HTTP,
#     from Python and from Node's https (server CPU seconds too);
#   - 1 GiB uploaded the page's tus way (its 64 MiB PATCHes, from Node) over
#     HTTPS against the same over HTTP: server CPU seconds per GiB;
#   - 10,000 idle TLS connections (handshake done, no request): RSS, and
#     whether a request is still served.
# Runs inside a loopback-only network namespace and stops by itself.
#   bench/secure.sh [path/to/razorezi]     (default: build-release/razorezi)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-${RAZOREZI_BIN:-$root/build-release/razorezi}}
. "$root/bench/require.sh"
use_razorezi_binary "$bin"
require_tools nginx curl openssl node
exec timeout 1200 "$root/scripts/netns" /usr/bin/python3 "$root/bench/secure_bench.py"
