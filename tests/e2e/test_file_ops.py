"""New folder, rename and move: what they do, what they refuse, and that
nothing is ever replaced or reached outside the share."""
import json
import os
import threading

import pytest

from conftest import Razorezi, UNDER_WINE, wine_shows_no_links
from upload_client import body_of, post_upload

PIN = "5791"


@pytest.fixture
def server(share):
    instance = Razorezi(share, pin=PIN)
    yield instance
    instance.stop()


@pytest.fixture
def outside(tmp_path):
    folder = tmp_path / "outside"
    folder.mkdir()
    (folder / "victim.txt").write_text("victim")
    return folder


@pytest.fixture
def tree(share):
    (share / "docs").mkdir()
    (share / "docs" / "inner").mkdir()
    (share / "docs" / "note.txt").write_text("note")
    (share / "a.txt").write_text("a")
    (share / "b.txt").write_text("b")
    return share


def call(server, route, **fields):
    reply = server.post(route, body=json.dumps(dict({"pin": PIN}, **fields)).encode())
    return reply.status, json.loads(reply.body)


def listing(share):
    found = set()
    for root, dirs, files in os.walk(share):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), share).replace(os.sep, "/"))
    return found


def test_a_new_folder_is_made_where_asked(server, tree):
    assert call(server, "/api/mkdir", path="docs/fresh") == (200, {"created": "docs/fresh"})
    assert call(server, "/api/mkdir", path="top") == (200, {"created": "top"})
    assert (tree / "docs" / "fresh").is_dir() and (tree / "top").is_dir()


def test_a_rename_gives_a_file_or_a_folder_its_new_name(server, tree):
    assert call(server, "/api/rename", path="docs/note.txt", name="memo.txt") == \
        (200, {"renamed": "docs/note.txt", "to": "docs/memo.txt"})
    assert (tree / "docs" / "memo.txt").read_text() == "note"
    assert call(server, "/api/rename", path="docs", name="papers")[0] == 200
    assert (tree / "papers" / "inner").is_dir() and not (tree / "docs").exists()


def test_a_move_takes_each_entry_and_reports_each(server, tree):
    status, body = call(server, "/api/move", paths=["a.txt", "b.txt", "missing.txt"], to="docs/inner")
    assert status == 200
    assert body["moved"] == [{"from": "a.txt", "to": "docs/inner/a.txt"}, {"from": "b.txt", "to": "docs/inner/b.txt"}]
    assert body["errors"] == [{"missing.txt": "Access denied or file not found"}]
    assert (tree / "docs" / "inner" / "a.txt").read_text() == "a"
    assert call(server, "/api/move", paths=["docs/inner/a.txt"], to="")[1]["moved"] == \
        [{"from": "docs/inner/a.txt", "to": "a.txt"}]


@pytest.mark.parametrize("route,fields,taken", [
    ("/api/mkdir", {"path": "docs"}, "docs"),
    ("/api/mkdir", {"path": "a.txt"}, "a.txt"),
    ("/api/rename", {"path": "a.txt", "name": "b.txt"}, "b.txt"),
    ("/api/rename", {"path": "b.txt", "name": "docs"}, "docs"),
])
def test_a_taken_name_is_refused_and_nothing_is_replaced(server, tree, route, fields, taken):
    before = {path: (tree / path).read_bytes() for path in listing(tree) if (tree / path).is_file()}
    status, body = call(server, route, **fields)
    assert (status, body) == (409, {"error": f"'{taken}' already exists"})
    assert {path: (tree / path).read_bytes() for path in listing(tree) if (tree / path).is_file()} == before


def test_a_move_onto_a_taken_name_keeps_both(server, tree):
    (tree / "docs" / "a.txt").write_text("the other a")
    status, body = call(server, "/api/move", paths=["a.txt"], to="docs")
    assert status == 200 and body == {"moved": [], "errors": [{"a.txt": "'docs/a.txt' already exists"}]}
    assert (tree / "a.txt").read_text() == "a" and (tree / "docs" / "a.txt").read_text() == "the other a"


BAD_NAMES = [
    ("with a slash", "x/y", "A name cannot hold / or \\"),
    ("with a backslash", "x\\y", "A name cannot hold / or \\"),
    ("dot dot", "..", "A name cannot be . or .."),
    ("dot", ".", "A name cannot be . or .."),
    ("empty", "", "A name cannot be empty"),
    ("CON", "CON", "'CON' is a device name Windows reserves"),
    ("nul with extension", "nul.txt", "'nul.txt' is a device name Windows reserves"),
    ("com1", "Com1", "'Com1' is a device name Windows reserves"),
    ("too long", "n" * 256, "That name is too long"),
    ("a colon", "a:b", "A name cannot hold : * ? \" < > | or control characters"),
    ("a question mark", "why?", "A name cannot hold : * ? \" < > | or control characters"),
    ("a control character", "tab\there", "A name cannot hold : * ? \" < > | or control characters"),
    ("a trailing dot", "name.", "A name cannot begin or end with a dot or a space"),
    ("a leading space", " name", "A name cannot begin or end with a dot or a space"),
    ("the staging folder", ".razorezi-incoming", "A name cannot begin or end with a dot or a space"),
]


@pytest.mark.parametrize("label,name,reason", BAD_NAMES, ids=[case[0] for case in BAD_NAMES])
def test_a_bad_name_is_refused_rather_than_rewritten(server, tree, label, name, reason):
    before = listing(tree)
    assert call(server, "/api/rename", path="a.txt", name=name) == (400, {"error": reason})
    if "/" not in name and "\\" not in name:
        # As the last component of a new folder's path (a separator there only splits the path).
        status, body = call(server, "/api/mkdir", path=name if name in ("", ".", "..") else "docs/" + name)
        assert status == 400, body
    assert listing(tree) == before


def test_a_folder_never_moves_into_itself_or_below_itself(server, tree):
    for target in ["docs", "docs/inner", "./docs/../docs/inner"]:
        status, body = call(server, "/api/move", paths=["docs"], to=target)
        assert status == 200
        assert body == {"moved": [], "errors": [{"docs": "A folder cannot be moved into itself or a folder inside it"}]}
    assert (tree / "docs" / "inner").is_dir() and (tree / "docs" / "note.txt").exists()


# Under wine the link is seen as the folder it names: refused all the same.
def test_a_folder_never_moves_below_itself_by_way_of_a_link(server, tree):
    os.symlink(tree / "docs" / "inner", tree / "way-in")
    status, body = call(server, "/api/move", paths=["docs"], to="way-in")
    assert body["moved"] == [] and list(body["errors"][0]) == ["docs"]
    assert (tree / "docs" / "inner").is_dir()


@pytest.mark.parametrize("route,fields", [
    ("/api/mkdir", {"path": "../escaped"}),
    ("/api/mkdir", {"path": "/etc/escaped"}),
    ("/api/mkdir", {"path": ".razorezi-incoming/x"}),
    ("/api/rename", {"path": "../outside.txt", "name": "taken.txt"}),
    ("/api/rename", {"path": ".razorezi-incoming", "name": "visible"}),
    ("/api/move", {"paths": ["a.txt"], "to": ".."}),
    ("/api/move", {"paths": ["../outside.txt"], "to": "docs"}),
])
def test_nothing_reaches_outside_the_share_or_into_the_staging_folder(server, tree, outside, route, fields):
    before, outside_before = listing(tree), listing(outside)
    status, body = call(server, route, **fields)
    assert status in (200, 403), body
    if status == 200:
        assert body["moved"] == []
    assert listing(tree) == before and listing(outside) == outside_before


@wine_shows_no_links
def test_a_link_pointing_out_is_renamed_and_moved_itself_never_what_it_names(server, tree, outside):
    os.symlink(outside / "victim.txt", tree / "link-out")
    os.symlink(outside, tree / "folder-out")
    assert call(server, "/api/rename", path="link-out", name="renamed-link")[0] == 200
    assert os.path.islink(tree / "renamed-link") and (outside / "victim.txt").read_text() == "victim"
    status, body = call(server, "/api/move", paths=["renamed-link", "folder-out"], to="docs")
    assert status == 200 and len(body["moved"]) == 2
    assert os.path.islink(tree / "docs" / "renamed-link") and os.path.islink(tree / "docs" / "folder-out")
    assert listing(outside) == {"victim.txt"}
    # Nothing is made through a link that leads out.
    assert call(server, "/api/mkdir", path="docs/folder-out/planted")[0] == 403
    assert listing(outside) == {"victim.txt"}


@pytest.mark.parametrize("route,fields", [
    ("/api/mkdir", {"path": "x"}), ("/api/rename", {"path": "a.txt", "name": "c.txt"}),
    ("/api/move", {"paths": ["a.txt"], "to": "docs"})])
def test_a_wrong_pin_other_sites_and_bad_bodies_are_refused(server, tree, route, fields):
    before = listing(tree)
    assert server.post(route, body=json.dumps(dict(fields, pin="0000")).encode()).status == 403
    cross = server.post(route, body=json.dumps(dict(fields, pin=PIN)).encode(),
                        headers={"Origin": "http://evil.example", "Sec-Fetch-Site": "cross-site"})
    assert cross.status == 403
    assert server.post(route, body=b"not json").status == 400
    body = json.dumps(dict(fields, pin=PIN)).encode()
    head = f"POST {route} HTTP/1.1\r\nHost: rebound.example:{server.port}\r\nContent-Length: {len(body)}\r\n\r\n"
    assert server.raw(head.encode() + body).status == 421
    assert listing(tree) == before


def test_each_operation_sends_one_refresh_event(share, tree):
    import asyncio
    import websockets
    from conftest import require_loopback
    server = Razorezi(share, pin=PIN)
    try:
        url = f"ws://{server.host}:{server.meta()['WS Port']}"
        require_loopback(url)

        async def scenario():
            client = await websockets.connect(url, ping_interval=None)
            await asyncio.sleep(0.1)
            loop = asyncio.get_running_loop()
            got = []
            for route, fields in [("/api/mkdir", {"path": "new"}), ("/api/rename", {"path": "a.txt", "name": "c.txt"}),
                                  ("/api/move", {"paths": ["c.txt", "b.txt"], "to": "new"})]:
                await loop.run_in_executor(None, lambda: call(server, route, **fields))
                got.append(json.loads(await asyncio.wait_for(client.recv(), 20))["reason"])
            # A refused operation sends nothing.
            await loop.run_in_executor(None, lambda: call(server, "/api/mkdir", path="new"))
            with pytest.raises(asyncio.TimeoutError):
                await asyncio.wait_for(client.recv(), 0.5)
            await client.close()
            return got

        assert asyncio.run(scenario()) == ["mkdir", "rename", "move"]
    finally:
        server.stop()


def test_an_upload_racing_a_move_into_the_same_folder_loses_nothing(server, tree):
    names = [f"file{i}.txt" for i in range(20)]
    for name in names:
        (tree / name).write_text(name)
    results = {}

    def upload():
        results["upload"] = post_upload(server, body_of([(f"up{i}.txt", f"up{i}") for i in range(20)]),
                                        query="?dir=docs")

    def move():
        results["move"] = call(server, "/api/move", paths=names, to="docs")

    threads = [threading.Thread(target=upload), threading.Thread(target=move)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results["upload"].status == 200
    assert results["move"][0] == 200 and results["move"][1]["errors"] == []
    held = os.listdir(tree / "docs")
    for name in names:
        assert (tree / "docs" / name).read_text() == name
    assert sum(1 for name in held if name.endswith(".txt") and "up" in name) == 20
