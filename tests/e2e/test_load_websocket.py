"""1,000 WebSocket clients connecting and dropping while refresh events
flow: a client that stays gets every event, and the hub serves newcomers."""
import asyncio
import json
import resource

import pytest
import websockets

from conftest import Razorezi, require_loopback
from upload_client import body_of, post_upload

UPLOAD = '{"event": "refresh", "reason": "upload"}'
CHURN_CLIENTS = 1000
BATCH = 100
WAIT = 30  # generous: only a stuck hub waits this long


@pytest.fixture
def server(share):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 8192)), hard))
    instance = Razorezi(share)
    yield instance
    instance.stop()
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def ws_url(server):
    url = f"ws://{server.host}:{server.meta()['WS Port']}"
    require_loopback(url)
    return url


def upload(server, index):
    reply = post_upload(server, body_of([(f"u{index}.txt", "x")]))
    assert reply.status == 200, reply.body


async def churn(url, batch_index):
    """A batch connects, reads whatever arrives for a moment, then leaves:
    even batches close politely, odd ones drop the TCP connection."""
    clients = await asyncio.gather(*(websockets.connect(url, ping_interval=None, open_timeout=WAIT)
                                     for _ in range(BATCH)))
    await asyncio.sleep(0.05)
    for client in clients:
        if batch_index % 2 == 0:
            await client.close()
        else:
            client.transport.abort()


async def uploads(server, count):
    loop = asyncio.get_running_loop()
    for index in range(count):
        await loop.run_in_executor(None, upload, server, index)
        await asyncio.sleep(0.02)


async def drain(client, expected):
    got = []
    while len(got) < expected:
        got.append(await asyncio.wait_for(client.recv(), WAIT))
    return got


async def drain_until_quiet(client, quiet=5.0):
    got = []
    while True:
        try:
            got.append(await asyncio.wait_for(client.recv(), quiet))
        except asyncio.TimeoutError:
            return got


def test_clients_churning_while_events_flow(server):
    url = ws_url(server)
    upload_count = 30

    async def scenario():
        stayer = await websockets.connect(url, ping_interval=None)
        await asyncio.sleep(0.1)
        churners = asyncio.gather(*(churn(url, index) for index in range(CHURN_CLIENTS // BATCH)))
        await asyncio.gather(churners, uploads(server, upload_count))
        # The client that stayed got the refresh events and nothing else. The
        # hub merges identical events still waiting in one client's queue, so
        # a busy moment may fold several into one, but never all of them away.
        got = await drain_until_quiet(stayer)
        assert got and set(got) == {UPLOAD} and len(got) <= upload_count
        # Newcomers after the churn all get the next event.
        fresh = [await websockets.connect(url, ping_interval=None) for _ in range(20)]
        await asyncio.sleep(0.1)
        await asyncio.get_running_loop().run_in_executor(None, upload, server, upload_count)
        received = await asyncio.gather(*(drain(client, 1) for client in fresh + [stayer]))
        assert received == [[UPLOAD]] * 21
        for client in fresh + [stayer]:
            await client.close()

    asyncio.run(asyncio.wait_for(scenario(), 120))
    assert server.proc.poll() is None
    assert json.loads(server.get("/api/meta").body)["WS Port"]
