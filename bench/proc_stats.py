"""Figures of a running process, read from /proc."""
import os

CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system CPU time the process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def status_kib(pid, field):
    """A size field of /proc/PID/status, in KiB (0 when absent)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def peak_rss_kib(pid):
    """The process's peak resident set (VmHWM)."""
    return status_kib(pid, "VmHWM")


def rss_kib(pid):
    """The process's resident set now (VmRSS)."""
    return status_kib(pid, "VmRSS")
