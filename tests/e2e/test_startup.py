"""Start-up, console run mode and stop."""
import os
import signal
import socket
import subprocess

import pytest

from conftest import BIN, UNDER_WINE, Razorezi, as_program_path, wine_shows_no_links

BANNER = ["", "=" * 55, "  Razorezi \u2013 Elite LAN File Sharing", "=" * 55, ""]


def run_console(answers, cwd=None, timeout=20, env=None):
    full_env = dict(os.environ, RAZOREZI_NO_BROWSER="1")
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        full_env.pop(key, None)
    full_env.update(env or {})
    return subprocess.run([BIN], input=answers.encode(), capture_output=True, timeout=timeout, cwd=cwd,
                          env=full_env)


def console_text(output):
    """The console's text with its line ends as "\n" (Windows ends them with CR LF)."""
    return output.decode().replace("\r\n", "\n")


def test_banner_comes_first_then_the_console_prompts(tmp_path):
    result = run_console("\n")
    lines = console_text(result.stdout).split("\n")
    assert lines[:5] == BANNER
    assert lines[5] == ""
    assert lines[6] == "Enter the full path to the folder you want to share:"
    assert lines[7] == "  Folder: No folder. Exiting."
    assert result.returncode == 0


@pytest.mark.parametrize("answer", ["   ", ""])
def test_empty_folder_answer_exits_with_zero(answer):
    result = run_console(answer + "\n")
    assert "No folder. Exiting." in result.stdout.decode()
    assert result.returncode == 0


def test_end_of_input_counts_as_empty_answer():
    result = run_console("")
    assert "No folder. Exiting." in result.stdout.decode()
    assert result.returncode == 0


def test_missing_folder_exits_with_one(tmp_path):
    missing = tmp_path / "nope"
    result = run_console(f'  "{missing}"  \n')
    assert f"Not a directory: {as_program_path(missing)}\n" in console_text(result.stdout)
    assert result.returncode == 1


@wine_shows_no_links
def test_quoted_relative_folder_through_a_link_is_shared_canonical(tmp_path):
    real = tmp_path / "real dir"
    real.mkdir()
    (tmp_path / "link").symlink_to(real)
    srv = Razorezi('  "link"  ', cwd=tmp_path)
    try:
        assert f"  \U0001F4C1 Sharing : {as_program_path(real)}" in srv.stdout_lines, "\n".join(srv.stdout_lines)
    finally:
        assert srv.stop() == 0


def test_pin_prompt_names_the_default_and_trims_the_answer(share):
    srv = Razorezi(share, pin="  4321  ", env={"RAZOREZI_DEFAULT_PIN": "9876"})
    try:
        assert any("  Delete PIN (Enter for '9876'): " in line for line in srv.stdout_lines)
    finally:
        srv.stop()


def test_running_lines_and_ctrl_c_stop(share):
    srv = Razorezi(share)
    assert srv.url == f"http://127.0.0.1:{srv.port}"
    assert srv.wait_for_line("  Press Ctrl+C to stop.")
    assert srv.stop() == 0
    tail = [line for line in srv.stdout_lines if line.strip()][-1]
    assert tail == "  \U0001F44B Razorezi stopped."
    assert srv.stdout_lines[-2] == ""
    with pytest.raises(OSError):
        socket.create_connection(("127.0.0.1", srv.port), timeout=2).close()


def test_ports_are_the_first_free_ones_from_8080(share):
    blockers = []
    try:
        for port in (8080, 8081):
            sock = socket.socket()
            try:
                sock.bind(("0.0.0.0", port))
            except OSError:
                sock.close()
                continue
            sock.listen()
            blockers.append(sock)
        srv = Razorezi(share)
        try:
            meta = srv.meta()
            http_port, ws_port = int(meta["HTTP Port"]), int(meta["WS Port"])
            taken = {s.getsockname()[1] for s in blockers}
            assert http_port >= 8080 and http_port not in taken
            assert ws_port > http_port and ws_port not in taken
            assert meta["IP"] == "127.0.0.1"
        finally:
            srv.stop()
    finally:
        for sock in blockers:
            sock.close()


def take_port_socket():
    """A socket that takes a port as another server would: it binds even where
    an earlier test's connection still waits out its close on that port, and
    then listens (wine lets a program bind a port that is bound but not
    listened on, and rebind one in that wait, as Windows does)."""
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    return sock


def test_no_free_port_exits_with_one_before_any_prompt():
    blockers = []
    try:
        for port in range(8080, 8280):
            sock = take_port_socket()
            try:
                sock.bind(("0.0.0.0", port))
                sock.listen()
                blockers.append(sock)
            except OSError:
                sock.close()
        result = run_console("/tmp\n\n")
        assert result.returncode == 1
        assert "No free port found" in result.stderr.decode()
        assert "Folder:" not in result.stdout.decode()
    finally:
        for sock in blockers:
            sock.close()


def read_until(stream, marker, limit=4096):
    data = b""
    while marker not in data and len(data) < limit:
        byte = stream.read(1)
        if not byte:
            break
        data += byte
    return data


def test_http_port_taken_after_detection_exits_with_one(share):
    env = dict(os.environ, RAZOREZI_NO_BROWSER="1")
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(key, None)
    proc = subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    assert b"Folder: " in read_until(proc.stdout, b"Folder: ")
    # Detection is over: take every candidate port before answering.
    blockers = []
    for port in range(8080, 8280):
        sock = take_port_socket()
        try:
            sock.bind(("0.0.0.0", port))
            sock.listen()
            blockers.append(sock)
        except OSError:
            sock.close()
    try:
        _, err = proc.communicate(f"{share}\n\n".encode(), timeout=20)
        assert proc.returncode == 1
        # Windows names the fault by its number alone (WSAEADDRINUSE) where
        # it has no text for it (wine has none).
        assert (b"[Errno 10048] bind" if UNDER_WINE else b"Address already in use") in err
    finally:
        for sock in blockers:
            sock.close()
