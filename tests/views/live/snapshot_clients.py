"""Snapshot clients of the wedge's port: `clients` threads each fetch `rounds` pictures one after
the other, while one more client connects and never reads. Prints one line per picture:
"<client> <round> <format> <width> <height>", or "<client> <round> error <what>"."""
import io
import socket
import sys
import threading

from PIL import Image

host, port, clients, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
lines = []
lock = threading.Lock()


def fetch(client):
    for r in range(rounds):
        try:
            with socket.create_connection((host, port), timeout=30) as s:
                data = b""
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            im = Image.open(io.BytesIO(data))
            line = "%d %d %s %d %d" % (client, r, im.format, im.size[0], im.size[1])
        except Exception as e:  # noqa: BLE001 - every failure is a line of the result
            line = "%d %d error %s" % (client, r, e)
        with lock:
            lines.append(line)


silent = socket.create_connection((host, port), timeout=30)
threads = [threading.Thread(target=fetch, args=(c,)) for c in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
silent.close()
print("\n".join(sorted(lines)))
