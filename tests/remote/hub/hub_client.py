# An interactive WebSocket client for the web service tests: reads one JSON command per line on
# standard input and prints one JSON line per command.
#   {"cmd": "connect", "name": n, "port": p}      -> {"ok": true} | {"error": text}
#   {"cmd": "send", "name": n, "text": t}         -> {"ok": true}
#   {"cmd": "recv", "name": n, "timeout": s}      -> {"data": text} | {"timeout": true} | {"closed": code}
#   {"cmd": "close", "name": n}                   -> {"ok": true}
# Every connection reads all the time into its own queue, so the server never waits on it.
import asyncio
import json
import sys

import websockets


def out(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def pump(ws, queue):
    try:
        async for m in ws:
            await queue.put({"data": m.decode("utf-8", "replace") if isinstance(m, bytes) else m})
    except websockets.ConnectionClosed:
        pass
    await queue.put({"closed": ws.close_code})


async def main():
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    conns = {}
    while True:
        line = await reader.readline()
        if not line:
            break
        c = json.loads(line)
        cmd = c["cmd"]
        if cmd == "connect":
            try:
                ws = await websockets.connect(f"ws://127.0.0.1:{c['port']}", max_size=None, ping_interval=None,
                                              open_timeout=20, close_timeout=5)
            except (OSError, websockets.InvalidHandshake, asyncio.TimeoutError) as e:
                out({"error": str(e)})
                continue
            queue = asyncio.Queue()
            conns[c["name"]] = (ws, queue, asyncio.ensure_future(pump(ws, queue)))
            out({"ok": True})
        elif cmd == "send":
            await conns[c["name"]][0].send(c["text"])
            out({"ok": True})
        elif cmd == "recv":
            try:
                out(await asyncio.wait_for(conns[c["name"]][1].get(), c.get("timeout", 20)))
            except asyncio.TimeoutError:
                out({"timeout": True})
        elif cmd == "close":
            ws, _, task = conns.pop(c["name"])
            await ws.close()
            await task
            out({"ok": True})
    for ws, _, task in conns.values():
        await ws.close()


asyncio.run(main())
