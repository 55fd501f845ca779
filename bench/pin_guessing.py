#!/usr/bin/python3
"""A bounded PIN-guessing run against the throttle.

Run as `scripts/netns /usr/bin/python3 bench/pin_guessing.py [SECONDS]`
(RAZOREZI_BIN names the binary; 125 seconds by default). Two attackers run
side by side for the same time, each against a server of its own whose PIN
is 9998, guessing upwards from 0000 through /api/bulk-delete with an empty
list (no side effect) as fast as their 4 threads go:

- one client address;
- 64 client addresses (127.0.0.2 to 127.0.0.65), rotated on every request.

For each it prints how many PINs the server actually tested, how many
requests it answered at once with 429, and what the throttle's figures
predict for the same time; then the time to try all 10,000 PINs, worked out
from the figures and from the interval measured between tested PINs.
"""
import itertools
import json
import pathlib
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from conftest import Razorezi  # noqa: E402

PIN = "9998"
THREADS = 4
ALL_PINS = 10_000

# The throttle's figures (src/access/pin_throttle.hpp).
FAILURES_BEFORE_WAIT = 3
FIRST_WAIT = 5
LONGEST_WAIT = 300
SERVER_BURST = 10
SERVER_REFILL = 30


def one_address_times(count):
    """When one address's wrong PINs are tested, seconds after its first."""
    times, now, wait = [], 0, 0
    for wrong in range(1, count + 1):
        now += wait
        times.append(now)
        if wrong >= FAILURES_BEFORE_WAIT:
            wait = min(FIRST_WAIT * 2 ** min(wrong - FAILURES_BEFORE_WAIT, 16), LONGEST_WAIT)
    return times


def many_addresses_times(count):
    """When wrong PINs from ever new addresses are tested: the server's ceiling."""
    return [max(0, n - SERVER_BURST + 1) * SERVER_REFILL for n in range(count)]


def predicted_count(times_of, seconds):
    return sum(1 for t in times_of(ALL_PINS) if t <= seconds)


class Attack:
    def __init__(self, name, server, sources):
        self.name, self.server = name, server
        self.sources = itertools.cycle(sources)
        self.guesses = itertools.count()
        self.lock = threading.Lock()
        self.tested, self.throttled, self.other = [], 0, 0

    def next_request(self):
        with self.lock:
            return next(self.sources), f"{next(self.guesses) % ALL_PINS:04d}"

    def run(self, deadline):
        while time.monotonic() < deadline:
            source, guess = self.next_request()
            body = json.dumps({"paths": [], "pin": guess}).encode()
            reply = self.server.post("/api/bulk-delete", body=body, source=source)
            with self.lock:
                if reply.status == 403:
                    self.tested.append(time.monotonic())
                elif reply.status == 429:
                    self.throttled += 1
                else:
                    self.other += 1


def report(attack, times_of, seconds):
    tested = sorted(attack.tested)
    predicted = predicted_count(times_of, seconds)
    print(f"{attack.name}:")
    print(f"  PINs tested in {seconds} s: {len(tested)} (the figures predict {predicted})")
    print(f"  answered at once with 429: {attack.throttled} ({attack.throttled / seconds:.0f} a second)"
          + (f"; other replies: {attack.other}" if attack.other else ""))
    all_pins_days = times_of(ALL_PINS)[-1] / 86400
    print(f"  all {ALL_PINS:,} PINs, from the figures: {all_pins_days:.2f} days")
    return tested


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 125
    work = pathlib.Path(tempfile.mkdtemp(prefix="pin-guessing-"))
    servers = []
    try:
        for name in ("one", "many"):
            (work / name).mkdir()
            servers.append(Razorezi(work / name, pin=PIN))
        attacks = [Attack("one address", servers[0], ["127.0.0.1"]),
                   Attack("64 addresses", servers[1], [f"127.0.0.{n}" for n in range(2, 66)])]
        deadline = time.monotonic() + seconds
        threads = [threading.Thread(target=attack.run, args=(deadline,))
                   for attack in attacks for _ in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        report(attacks[0], one_address_times, seconds)
        tested = report(attacks[1], many_addresses_times, seconds)
        steady = tested[SERVER_BURST:]
        if len(steady) >= 2:
            interval = (steady[-1] - steady[0]) / (len(steady) - 1)
            days = (ALL_PINS - SERVER_BURST) * interval / 86400
            print(f"  measured interval between tested PINs after the burst: {interval:.2f} s"
                  f" -> all {ALL_PINS:,} PINs: {days:.2f} days")
        for server in servers:
            print(f"console of the {'first' if server is servers[0] else 'second'} server:")
            for line in server.stdout_lines:
                if "\U0001F512" in line:
                    print("  " + line)
    finally:
        for server in servers:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
