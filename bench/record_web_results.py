#!/usr/bin/env python3
"""Puts the table of bench/web-large-folder's log into RESULTS.md, as its
section "Web page with a large folder" (replaced if there, else appended).
    record_web_results.py LOG BINARY RESULTS_MD"""
import datetime
import os
import pathlib
import subprocess
import sys

TITLE = "## Web page with a large folder"


def section(log_text, binary):
    table = [line for line in log_text.splitlines() if line.startswith("|")]
    if not table:
        sys.exit("record_web_results: no table in the log")
    commit = subprocess.run(["git", "-C", str(pathlib.Path(__file__).parent), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    load = os.getloadavg()
    return "\n".join([
        TITLE, "",
        f"Written by `bench/web-large-folder` on {datetime.date.today()} at commit {commit}, binary `{binary}`, "
        f"{os.cpu_count()} CPUs, load average at the end {load[0]:.1f}. Headless chromium without a GPU, "
        "1280 x 900, median of the rounds; what each figure is: bench/web_large_folder.js. A main-thread task "
        "counts from 50 ms (shorter ones are not reported: 0 ms means none).",
        "", *table, ""])


def main():
    log, binary, results = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    text = results.read_text() if results.exists() else "# Benchmark results\n"
    new = section(pathlib.Path(log).read_text(), binary)
    start = text.find(TITLE)
    if start < 0:
        text = text.rstrip("\n") + "\n\n" + new
    else:
        end = text.find("\n## ", start + len(TITLE))
        text = text[:start] + new + (text[end + 1:] if end >= 0 else "")
    results.write_text(text)


if __name__ == "__main__":
    main()
