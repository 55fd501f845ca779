#!/usr/bin/env python3
"""Reads the logs of bench/run-all and prints the RESULTS.md table.
    results_table.py LOG_FOLDER BINARY"""
import datetime
import os
import pathlib
import re
import subprocess
import sys

NUMBER = r"([0-9.]+)"

# (row, anchor, log, pattern of the ratio or figure, unit, bar text, test of the bar)
ROWS = [
    ("Download 1 GiB, throughput (best round)", "nginx (sendfile on)", "download",
     r"throughput ratio razorezi/nginx: " + NUMBER, "x", ">= 0.9", lambda v: v >= 0.9),
    ("Download 1 GiB, throughput", "Python http.server", "baseline",
     r"throughput ratio razorezi/http.server: " + NUMBER, "x", "none", None),
    ("Download 1 GiB, throughput (median round)", "nginx (sendfile on)", "download",
     r"\(median " + NUMBER + "; bar >= 1.0\)", "x", ">= 1.0", lambda v: v >= 1.0),
    ("Download, server CPU seconds per GiB", "nginx", "download",
     r"server CPU seconds per GiB: razorezi ([0-9.]+), nginx ([0-9.]+)", "s", "<= nginx's",
     lambda v, anchor: v <= anchor),
    ("Download, peak RSS", "-", "download", r"peak RSS through the downloads: razorezi " + NUMBER + " MiB", "MiB",
     "< 32 MiB", lambda v: v < 32),
    ("Listing 10,000 entries, request time", "nginx JSON autoindex", "download",
     r"request time ratio razorezi/nginx: " + NUMBER, "x", "<= 2", lambda v: v <= 2),
    ("Upload 2 GiB multipart, throughput", "cat > file", "upload",
     r"ratio razorezi / cat = " + NUMBER, "x", ">= 0.7", lambda v: v >= 0.7),
    ("Upload 2 GiB multipart, throughput", "same client into a dropping socket", "upload",
     r"ratio razorezi / loopback ceiling = " + NUMBER, "x", ">= 0.9", lambda v: v >= 0.9),
    ("Upload, loopback ceiling", "cat > file", "upload",
     r"ratio loopback ceiling / cat = " + NUMBER, "x", "none", None),
    ("Upload, peak RSS", "-", "upload", r"razorezi peak RSS: " + NUMBER + r" MiB\s+\(bar < 64", "MiB", "< 64 MiB",
     lambda v: v < 64),
    ("Bulk ZIP 1 GiB mixed, wall time", "zip -r -q", "media",
     r"best: razorezi [0-9.]+ s, zip [0-9.]+ s, ratio " + NUMBER, "x", "<= 0.5", lambda v: v <= 0.5),
    ("Bulk ZIP, peak RSS", "-", "media", r"razorezi peak RSS " + NUMBER + r" MiB \(bar < 64\)", "MiB", "< 64 MiB",
     lambda v: v < 64),
    ("Thumbnails of 100 photos 4000 x 3000, total time", "vipsthumbnail", "media",
     r"ratio to vipsthumbnail " + NUMBER, "x", "<= 1.5", lambda v: v <= 1.5),
    ("Thumbnails, speed-up", "ImageMagick convert -thumbnail", "media",
     r"convert / razorezi " + NUMBER + " x", "x", ">= 3", lambda v: v >= 3),
    ("WebSocket fan-out to 1,000 clients, worst delay after the upload reply", "-", "upload",
     r"worst latency after the reply: " + NUMBER + " ms", "ms", "<= 200 ms", lambda v: v <= 200),
    ("Board text fan-out to 1,000 pages, worst delay after the post's reply", "refresh fan-out after an upload",
     "text-board", r"text fan-out worst latency after the reply: " + NUMBER + " ms", "ms", "<= 200 ms",
     lambda v: v <= 200),
    ("Download 1 GiB with 10,000 idle connections held, throughput (median round)", "the same download alone",
     "idle", r"ratio with idle / alone: [0-9.]+ \(median " + NUMBER, "x", ">= 0.9", lambda v: v >= 0.9),
    ("Download 1 GiB with 10,000 idle connections held, throughput (best round)", "the same download alone",
     "idle", r"ratio with idle / alone: " + NUMBER, "x", ">= 0.9", lambda v: v >= 0.9),
    ("RSS with 10,000 idle connections held", "-", "idle", r"with 10000 idle held: " + NUMBER + " MiB", "MiB",
     "< 128 MiB", lambda v: v < 128),
    ("Start-up to the running line, median", "Python http.server to first accept", "baseline",
     r"start-up ratio razorezi/http.server: " + NUMBER, "x", "none", None),
    ("Start-up, razorezi alone", "-", "baseline", r"start-up, median of \d+: razorezi " + NUMBER + " ms", "ms",
     "none", None),
    ("Idle memory (RSS)", "Python http.server idle", "baseline",
     r"idle memory ratio razorezi/http.server: " + NUMBER, "x", "none", None),
    ("Idle memory, razorezi alone", "-", "baseline", r"idle memory: razorezi " + NUMBER + " MiB", "MiB", "none",
     None),
]


def main():
    logs = pathlib.Path(sys.argv[1])
    binary = sys.argv[2] if len(sys.argv) > 2 else ""
    texts = {}
    for path in logs.glob("*.log"):
        texts[path.stem] = path.read_text(errors="replace")
    commit = subprocess.run(["git", "-C", str(pathlib.Path(__file__).parent), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    load = os.getloadavg()
    print("# Benchmark results\n")
    print(f"Written by `bench/run-all` on {datetime.date.today()} at commit {commit}, binary `{binary}`, "
          f"{os.cpu_count()} CPUs, load average at the end {load[0]:.1f}. "
          "Ratios are razorezi against the anchor measured in the same run (throughput: razorezi/anchor; "
          "times: razorezi/anchor, lower is better). Full output in bench/logs/ after a run.\n")
    print("| measurement | anchor | razorezi | bar | met |")
    print("|---|---|---|---|---|")
    for row, anchor, log, pattern, unit, bar, test in ROWS:
        found = re.findall(pattern, texts.get(log, ""))
        if not found:
            print(f"| {row} | {anchor} | not measured | {bar} | - |")
            continue
        if isinstance(found[0], tuple):  # razorezi's figure and the anchor's
            value, anchor_value = map(float, found[0])
            anchor = f"{anchor} ({anchor_value:.3f} {unit})"
            passes = test and test(value, anchor_value)
        else:
            value = float(found[0])
            passes = test and test(value)
        shown = f"{value:.3g} {unit}"
        met = "-" if test is None else ("yes" if passes else "**no**")
        print(f"| {row} | {anchor} | {shown} | {bar} | {met} |")


if __name__ == "__main__":
    main()
