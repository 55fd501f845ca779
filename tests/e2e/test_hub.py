"""The notification hub: refresh events reach every open connection, and only real changes send one."""
import asyncio
import json

import pytest
import websockets

from conftest import Razorezi, require_loopback
from upload_client import body_of, field_part, closing, post_upload

PIN = "4821"
UPLOAD = '{"event": "refresh", "reason": "upload"}'
DELETE = '{"event": "refresh", "reason": "delete"}'
BULK_DELETE = '{"event": "refresh", "reason": "bulk-delete"}'
WAIT = 20  # generous: only a broken hub ever waits this long


@pytest.fixture
def server(share):
    instance = Razorezi(share, pin=PIN)
    yield instance
    instance.stop()


def ws_url(server):
    url = f"ws://{server.host}:{server.meta()['WS Port']}"
    require_loopback(url)
    return url


async def connect(server, count=1):
    clients = [await websockets.connect(ws_url(server), ping_interval=None) for _ in range(count)]
    await asyncio.sleep(0.1)  # let the hub finish registering them
    return clients


async def in_thread(call, *args):
    return await asyncio.get_running_loop().run_in_executor(None, call, *args)


def upload_one(server, name="a.txt"):
    reply = post_upload(server, body_of([(name, "content")]))
    assert reply.status == 200
    return reply


def delete(server, route, payload):
    reply = server.post(route, body=json.dumps(dict(payload, pin=PIN)).encode())
    assert reply.status == 200, reply.body
    return reply


async def next_message(client):
    return await asyncio.wait_for(client.recv(), WAIT)


def test_every_client_gets_the_upload_event_byte_exact(server):
    async def scenario():
        clients = await connect(server, 2)
        await in_thread(upload_one, server)
        messages = [await next_message(client) for client in clients]
        assert messages == [UPLOAD, UPLOAD]
        assert all(isinstance(message, str) for message in messages)  # text frames
        for client in clients:
            await client.close()

    asyncio.run(scenario())


def test_each_change_sends_its_event_and_no_change_sends_none(server, share):
    (share / "a.txt").write_text("a")
    (share / "b.txt").write_text("b")

    def no_change_then(real_change):
        reply = post_upload(server, field_part("note", "text only") + closing())
        assert reply.body == b'{"saved": []}'
        assert delete(server, "/api/bulk-delete", {"paths": ["missing", "../x"]}).body == \
            b'{"deleted": [], "errors": []}'
        assert server.post("/delete", body=json.dumps({"filename": "a.txt", "pin": "0000"}).encode()).status == 403
        real_change()

    async def scenario():
        [client] = await connect(server)
        # Each step first makes requests that change nothing; the next message
        # must still be the event of the real change that follows them.
        await in_thread(no_change_then, lambda: delete(server, "/delete", {"filename": "a.txt"}))
        assert await next_message(client) == DELETE
        await in_thread(no_change_then, lambda: delete(server, "/api/bulk-delete", {"paths": ["b.txt", "zz"]}))
        assert await next_message(client) == BULK_DELETE
        await in_thread(no_change_then, lambda: upload_one(server))
        assert await next_message(client) == UPLOAD
        await client.close()

    asyncio.run(scenario())


def test_an_event_with_no_client_connected_is_not_kept(server, share):
    (share / "a.txt").write_text("a")
    upload_one(server)

    async def scenario():
        [client] = await connect(server)
        await in_thread(delete, server, "/delete", {"filename": "a.txt"})
        assert await next_message(client) == DELETE
        await client.close()

    asyncio.run(scenario())


def test_closed_and_vanished_clients_do_not_disturb_the_others(server):
    async def scenario():
        polite, vanished, noisy, listener = await connect(server, 4)
        await polite.close()
        vanished.transport.abort()  # gone without a closing handshake
        await noisy.send("the hub ignores what clients send")
        for round_number in range(3):
            await in_thread(upload_one, server, f"r{round_number}.txt")
            assert await next_message(listener) == UPLOAD
            assert await next_message(noisy) == UPLOAD
        await listener.close()
        await noisy.close()

    asyncio.run(scenario())
    assert server.proc.poll() is None
    assert server.get("/api/meta").status == 200


def test_many_clients_and_concurrent_broadcasts(server):
    async def scenario():
        clients = await connect(server, 50)
        uploads = [in_thread(upload_one, server, f"c{i}.txt") for i in range(10)]
        await asyncio.gather(*uploads)
        # Every client hears about the uploads; identical events still waiting
        # for a slow reader may be merged, never lost entirely or garbled.
        for client in clients:
            assert await next_message(client) == UPLOAD
        for client in clients:
            await client.close()

    asyncio.run(scenario())
