# A WebSocket client for the service tests: opens the plan's clients in order, runs its steps and
# prints one JSON line per event (a message with its frame kind, a close code, a timeout). Every
# client reads all the time (no queue limit), so a close never waits behind unread messages.
import asyncio
import json
import sys

import websockets


def out(event):
    print(json.dumps(event), flush=True)


async def connect(port):
    return await websockets.connect(f"ws://127.0.0.1:{port}", max_size=None, max_queue=None, ping_interval=None,
                                    open_timeout=20, close_timeout=5)


async def receive(c, ws):
    try:
        m = await asyncio.wait_for(ws.recv(), 20)
    except websockets.ConnectionClosed as e:
        out({"client": c, "closed": e.rcvd.code if e.rcvd else None})
        return False
    except asyncio.TimeoutError:
        out({"client": c, "timeout": True})
        return False
    binary = isinstance(m, bytes)
    out({"client": c, "binary": binary, "data": m.decode("utf-8", "replace") if binary else m})
    return True


async def send(c, ws, data):
    """False when the server closed the connection while the message was still being written (a
    message above its limit can be refused before its last byte is out): the close is reported."""
    try:
        await ws.send(data)
        return True
    except websockets.ConnectionClosed as e:
        out({"client": c, "closed": e.rcvd.code if e.rcvd else None})
        return False


async def main():
    port = int(sys.argv[1])
    with open(sys.argv[2]) as f:
        plan = json.load(f)
    clients = []
    for _ in range(plan.get("clients", 1)):
        try:
            clients.append(await connect(port))
        except (OSError, websockets.InvalidHandshake, asyncio.TimeoutError) as e:
            out({"connect_failed": str(e)})
            return
    for s in plan["steps"]:
        c = s.get("client", 0)
        ws = clients[c]
        if s.get("reopen"):
            await ws.close()
            ws = clients[c] = await connect(port)
        sent = True
        if "text" in s:
            sent = await send(c, ws, s["text"])
        if sent and "bytes" in s:
            sent = await send(c, ws, s["bytes"].encode())
        if sent and "size" in s:
            sent = await send(c, ws, "x" * s["size"])
        if not sent:
            continue
        for _ in range(s.get("expect", 0)):
            if not await receive(c, ws):
                break
        if s.get("expect_close"):
            await receive(c, ws)
    for ws in clients:
        await ws.close()


asyncio.run(main())
