"""Without a usable display the program runs its console prompts right after
the banner, even though the launcher plugin sits beside it."""
import os
import subprocess
import tempfile

import pytest

BIN = os.environ.get("RAZOREZI_BIN", "")
BANNER = ["", "=" * 55, "  Razorezi \u2013 Elite LAN File Sharing", "=" * 55, ""]


@pytest.fixture(scope="module", autouse=True)
def plugin_is_beside_the_binary():
    # Without the plugin the fallback would be trivial; make sure it is tried.
    plugin = os.path.join(os.path.dirname(os.path.realpath(BIN)), "librazorezi_launcher.so")
    assert os.path.isfile(plugin), plugin


@pytest.mark.parametrize("display", [
    {"DISPLAY": ":87"},                                  # an X display nobody serves
    {"WAYLAND_DISPLAY": "/nonexistent/wayland-socket"},  # a compositor that is not there
    {"QT_QPA_PLATFORM": "no-such-platform"},             # a platform Qt does not have
    {"DISPLAY": ":87", "QT_QPA_PLATFORM": "xcb"},
])
def test_console_prompts_follow_the_banner(display):
    env = dict(os.environ, RAZOREZI_NO_BROWSER="1", XDG_RUNTIME_DIR=tempfile.gettempdir())
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(key, None)
    env.update(display)
    result = subprocess.run([BIN], input=b"\n", capture_output=True, timeout=60, env=env)
    lines = result.stdout.decode().split("\n")
    # The icon file's line may come first, on the program's first run.
    start = lines.index(BANNER[1]) - 1
    assert lines[start:start + 5] == BANNER
    assert lines[start + 5:start + 8] == ["", "Enter the full path to the folder you want to share:",
                          "  Folder: No folder. Exiting."]
    assert result.returncode == 0
    assert b"Aborted" not in result.stderr and b"qt.qpa" not in result.stderr
