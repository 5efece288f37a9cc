# A websockets client that pings and never reads: once connected it stops reading from its socket,
# prints {"ready": true} and sends pings with distinct 125-byte payloads until the given count is
# sent or the server drops the connection. Last it prints the pings sent and the error that ended
# the sending (null when all were sent).
import asyncio
import json
import sys

import websockets


async def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    ws = await websockets.connect(f"ws://127.0.0.1:{port}", ping_interval=None, max_queue=None, close_timeout=1)
    ws.transport.pause_reading()
    print(json.dumps({"ready": True}), flush=True)
    sent, error = 0, None
    try:
        while sent < count:
            await ws.ping(b"%010d" % sent + b"p" * 115)
            sent += 1
    except (OSError, websockets.ConnectionClosed) as e:
        error = type(e).__name__
    print(json.dumps({"pings": sent, "error": error}), flush=True)
    ws.transport.abort()


asyncio.run(main())
