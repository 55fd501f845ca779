"""With a display the program opens the launcher window instead of the
console prompts; without a usable one it runs its console prompts right after
the banner, even though the launcher plugin sits beside it."""
import os
import subprocess
import tempfile
import time

import pytest

BIN = os.environ.get("RAZOREZI_BIN", "")
BANNER = ["", "=" * 55, "  Razorezi \u2013 Elite LAN File Sharing", "=" * 55, ""]


def clean_env(**extra):
    env = dict(os.environ, RAZOREZI_NO_BROWSER="1", XDG_RUNTIME_DIR=tempfile.gettempdir())
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(key, None)
    env.update(extra)
    return env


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
    env = clean_env(**display)
    result = subprocess.run([BIN], input=b"\n", capture_output=True, timeout=60, env=env)
    lines = result.stdout.decode().split("\n")
    # The icon file's line may come first, on the program's first run.
    start = lines.index(BANNER[1]) - 1
    assert lines[start:start + 5] == BANNER
    assert lines[start + 5:start + 8] == ["", "Enter the full path to the folder you want to share:",
                          "  Folder: No folder. Exiting."]
    assert result.returncode == 0
    assert b"Aborted" not in result.stderr and b"qt.qpa" not in result.stderr


@pytest.fixture
def x_display():
    """A private Xvfb server; yields its display name."""
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                              pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as announced:
        number = announced.readline().strip()
    assert number.isdigit(), "Xvfb did not start"
    try:
        yield ":" + number
    finally:
        server.terminate()
        server.wait(timeout=10)


def window_titles(display):
    tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, timeout=10)
    return tree.stdout.decode(errors="replace")


def test_display_opens_the_launcher_window_not_the_prompts(x_display):
    env = clean_env(DISPLAY=x_display, ASAN_OPTIONS="detect_leaks=0")
    proc = subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        deadline = time.monotonic() + 60
        while '"Razorezi": ("razorezi"' not in window_titles(x_display):
            assert proc.poll() is None, proc.communicate()
            assert time.monotonic() < deadline, "no launcher window appeared"
            time.sleep(0.5)
    finally:
        proc.terminate()
        out, _ = proc.communicate(timeout=20)
    text = out.decode()
    assert "  Razorezi \u2013 Elite LAN File Sharing" in text
    assert "Folder:" not in text
