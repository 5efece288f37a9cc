# Loopback clients of the WebSocket benchmark: opens the clients, prints "ready", takes the given
# number of messages on every client and prints, per message, the monotonic time in nanoseconds at
# which the last client had it.
import asyncio
import json
import sys
import time

import websockets


async def main():
    port, clients, messages = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    sockets = await asyncio.gather(*[
        websockets.connect(f"ws://127.0.0.1:{port}", max_size=None, max_queue=None, ping_interval=None,
                           open_timeout=60)
        for _ in range(clients)])
    last = [0] * messages

    async def take(ws):
        for k in range(messages):
            await ws.recv()
            t = time.monotonic_ns()
            if t > last[k]:
                last[k] = t

    print("ready", flush=True)
    await asyncio.gather(*[take(ws) for ws in sockets])
    print(json.dumps(last), flush=True)
    await asyncio.gather(*[ws.close() for ws in sockets])


asyncio.run(main())
