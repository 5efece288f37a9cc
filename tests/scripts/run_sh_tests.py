#!/usr/bin/env python3
"""scripts/run.sh as a user runs it, with the build already made (--skip-build).

  run_sh_tests.py headless <build folder>   no display: zelkgui runs headless on the simulated
                                            head, connects and counts pings; the README's first
                                            example reaches its status service
  run_sh_tests.py display <build folder>    under xvfb-run: the window connects by itself and,
                                            after the Q key, shows the live wedge with the
                                            host's time and no clock error
  run_sh_tests.py restart <build folder>    under xvfb-run: a window start, a headless start and a
                                            second window start on one simulated head: the
                                            headless start leaves the stored head settings as
                                            they were, and the second window shows the wedge
                                            the head pings, as the first did
  run_sh_tests.py forward <build folder>    under xvfb-run, run.sh --forward-looking: the window on
                                            the simulated forward-looking head shows echoes in its
                                            wedge that change from ping to ping within 30 s
  run_sh_tests.py remote <build folder>     headless without a session bus (no credential store):
                                            ten WebSocket design_template requests naming new
                                            databases each get their error, and zelkgui stays up
  run_sh_tests.py refused <build folder>    headless with a recording area that is a file: a
                                            WebSocket start_recording gets one error answer naming
                                            the folder and the cause, the console says it once

Every run's console holds only run.sh's own lines, the headless mode's lines and real errors.

Each ends the run with SIGINT and checks that no process run.sh started lives on.
Exit 0 when every check holds, 77 when run.sh cannot run here (no user namespaces), 1 otherwise.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUN_SH = os.path.join(ROOT, "scripts", "run.sh")
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAILED: " + text, flush=True)
    return condition


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    # A zombie is gone for our purpose.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split()[2] != "Z"
    except OSError:
        return False


def start(build, work, env_changes, inside=False, options=()):
    env = dict(os.environ)
    for key, value in env_changes.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    env["ZELK_BUILD_DIR"] = build
    env["ZELK_SIMULATED_HEAD_DIR"] = work
    # Inside a namespace already, run.sh neither builds nor makes one.
    return subprocess.Popen(["sh", RUN_SH] + ([] if inside else ["--skip-build"]) + list(options), env=env,
                            stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, bufsize=1)


def read_pids(work):
    pids = {}
    try:
        with open(os.path.join(work, "run.pids")) as f:
            for line in f:
                name, pid = line.split()
                pids[name] = int(pid)
    except OSError:
        pass
    return pids


def stop_and_check(proc, work, output):
    pids = read_pids(work)
    check(set(pids) >= {"virlo", "kestro", "zelkgui"}, f"run.sh wrote the PIDs of its programs: {pids}")
    proc.send_signal(signal.SIGINT)
    try:
        rest, _ = proc.communicate(timeout=10)
        output.extend(rest.splitlines(keepends=True))
    except subprocess.TimeoutExpired:
        check(False, "run.sh ended within 10 s of SIGINT")
        proc.kill()
        proc.wait()
    check_console(output)
    deadline = time.time() + 5
    while time.time() < deadline and any(alive(p) for p in pids.values()):
        time.sleep(0.1)
    left = [name for name, pid in pids.items() if alive(pid)]
    check(not left, f"no process of the run is left: {left}")
    for pid in pids.values():
        if alive(pid):
            os.kill(pid, signal.SIGKILL)
    if failures:
        print("---- run.sh output\n" + "".join(output), flush=True)


# The lines a run may print: run.sh's own, the headless mode's, and what zelkgui says on exit.
CONSOLE_LINES = re.compile(r"^(Simulated head |run\.sh: |Starting$|Connected: |Pings: |Recording error: |$)")


def check_console(output):
    stray = [line.rstrip("\n") for line in output if not CONSOLE_LINES.match(line.rstrip("\n"))]
    check(not stray, f"the console holds only run.sh's and the headless mode's lines: {stray[:10]}")


def read_until(proc, output, pattern, timeout):
    """Reads lines until one matches; returns the match or None."""
    import selectors
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    deadline = time.time() + timeout
    while time.time() < deadline:
        if not sel.select(timeout=max(0.0, deadline - time.time())):
            break
        line = proc.stdout.readline()
        if not line:
            break
        output.append(line)
        m = re.search(pattern, line)
        if m:
            return m
    return None


def headless(build):
    with tempfile.TemporaryDirectory() as work:
        output = []
        proc = start(build, work, {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None,
                                   "ZELK_PING_REPORT_MS": "1000"})
        check(read_until(proc, output, r"running zelkgui headless", 60) is not None, "run.sh says it runs headless")
        m = read_until(proc, output, r"^Connected: (\S+)", 60)
        check(m is not None and m.group(1) == "62810-x_Simulator", "zelkgui connects the simulated head")
        counts = []
        while len(counts) < 3:
            m = read_until(proc, output, r"^Pings: (\d+)", 20)
            if not m:
                break
            counts.append(int(m.group(1)))
        check(len(counts) == 3 and counts[0] < counts[1] < counts[2] and counts[0] >= 0,
              f"the ping count rises: {counts}")
        readme_status_example(work)
        stop_and_check(proc, work, output)


def readme_status_example(work):
    """The README's first example of reaching the services, run as written from a second shell
    (with this run's head folder for build/simulated-head): it prints three status messages."""
    with open(os.path.join(ROOT, "README.md")) as f:
        lines = f.read().splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("    pid=$(awk")), None)
    if not check(start is not None, "the README gives the command that enters run.sh's namespace"):
        return
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("    asyncio.run(")), None)
    if not check(end is not None, "the README's example ends"):
        return
    script = "\n".join(line[4:] for line in lines[start:end + 1])
    script = script.replace("build/simulated-head/", work.rstrip("/") + "/")
    try:
        done = subprocess.run(["sh", "-c", script], cwd=ROOT, capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        check(False, "the README's status example ends within 60 s")
        return
    said = done.stdout.splitlines()
    check(done.returncode == 0 and len(said) == 3 and "'title': 'system_status'" in said[0],
          f"the README's status example prints three status messages: exit {done.returncode}, {said}, "
          f"{done.stderr.strip()[-500:]}")


def xdotool(*args, timeout=60):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)


def find_window(name, timeout):
    """xdotool's search for a window by name, waiting for it. A search can end with an X error
    when a window it reads goes away meanwhile (a start-up window closing): it is asked again
    until the deadline."""
    deadline = time.time() + timeout
    while True:
        found = xdotool("search", "--sync", "--name", name, timeout=max(1.0, deadline - time.time()))
        if found.stdout.split() or found.returncode == 0 or time.time() >= deadline:
            return found


def xdotool_said(result):
    """What xdotool printed on its error stream and its exit status, for a failure's text."""
    said = result.stderr.strip()
    return f" (xdotool exit {result.returncode}: {said})" if said or result.returncode else ""


def sonar_area_look(box):
    """Lit share and spreads of the sonar area, and the clock-error red in its two lower corners."""
    from PIL import ImageGrab
    image = ImageGrab.grab(bbox=box, xdisplay=os.environ["DISPLAY"]).convert("RGB")
    pixels = image.load()
    lit, columns, total, green, red = 0, set(), 0, set(), 0
    w, h = image.width, image.height
    # Outside the wedge's arc: the overlay's time line (lower left) and the notification panel
    # (lower right), where a wrong head time shows in red.
    corners = [(int(w * 0.005), int(h * 0.80), int(w * 0.14), int(h * 0.995)),
               (int(w * 0.84), int(h * 0.88), int(w * 0.99), int(h * 0.995))]
    for py in range(0, h, 2):
        for px in range(0, w, 2):
            r, gr, b = pixels[px, py]
            total += 1
            near_black = r < 16 and gr < 16 and b < 16
            background = abs(r - 0x33) < 6 and abs(gr - 0x33) < 6 and abs(b - 0x33) < 6
            if not near_black and not background:
                lit += 1
                columns.add(px)
            # The head's bottom detections, drawn in the colour of good points.
            if gr > 200 and r < 120 and b < 120:
                green.add(px)
            if r > 180 and gr < 120 and b < 110 and any(x0 <= px < x1 and y0 <= py < y1
                                                          for x0, y0, x1, y1 in corners):
                red += 1
    return image, {
        "lit": lit / max(1, total),
        "spread": (max(columns) - min(columns)) / w if columns else 0.0,
        "bottom": (max(green) - min(green)) / w if green else 0.0,
        "red": red,
    }


def window_start(build, work, png_variable):
    """One run.sh start with a display: the window connects, pings after Q and shows the wedge."""
    output = []
    proc = start(build, work, {"WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None})
    found = find_window("Kavden ZELK GUI", 90)
    wids = found.stdout.split()
    if not check(bool(wids), "the main window appears" + xdotool_said(found)):
        stop_and_check(proc, work, output)
        return
    wid = wids[0]
    # The remembered head connects without a click, and the connection dialog (if it showed
    # at all) closes by itself.
    deadline = time.time() + 60
    shown = ["?"]
    while time.time() < deadline:
        shown = xdotool("search", "--onlyvisible", "--name", "^Sonar Connection").stdout.split()
        if not shown:
            break
        time.sleep(0.2)
    check(not shown, "no connection dialog is left open")
    xdotool("windowfocus", "--sync", wid)
    xdotool("key", "q")
    geometry = xdotool("getwindowgeometry", "--shell", wid).stdout
    g = dict(line.split("=", 1) for line in geometry.split())
    x, y, w, h = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
    screen = xdotool("getdisplaygeometry").stdout.split()
    if len(screen) == 2:
        sw, sh = int(screen[0]), int(screen[1])
        check(x >= 0 and y >= 0 and x + w <= sw and y + h <= sh,
              f"the whole window {w}x{h}+{x}+{y} lies on the {sw}x{sh} screen")
    # The sonar area: the window above the bottom bar.
    box = (x + 2, y + 2, x + w - 2, y + int(h * 0.92))
    look = {}
    image = None
    deadline = time.time() + 30
    while time.time() < deadline:
        image, look = sonar_area_look(box)
        if look["lit"] >= 0.02 and look["spread"] > 0.25 and look["bottom"] > 0.25 and look["red"] == 0:
            break
        time.sleep(0.5)
    if os.environ.get(png_variable) and image is not None:
        image.save(os.environ[png_variable])
    check(look.get("lit", 0) >= 0.02 and look.get("spread", 0) > 0.25,
          f"the sonar area shows the wedge: {look.get('lit', 0):.3f} of its pixels lit, "
          f"spread {look.get('spread', 0):.2f}")
    check(look.get("bottom", 0) > 0.25,
          f"the live bottom detections run across the wedge: spread {look.get('bottom', 0):.2f}")
    check(look.get("red", 1) == 0, f"no clock error in red under the wedge: {look.get('red')} red pixels")
    log = os.path.join(work, "config", "Kavden", "Logs", "SystemLog.log")
    try:
        with open(log, errors="replace") as f:
            text = f.read()
    except OSError:
        text = ""
    check("Response: set_time_source 8 # Free run" in text,
          "the head's clock follows the host (time source 8, Free run)")
    check("Unable to open SYSCR" not in text and "Unable to open SWRST" not in text,
          "the head finds its reset registers")
    stop_and_check(proc, work, output)


def display(build):
    if not os.environ.get("DISPLAY"):
        print("no X display (run under xvfb-run)")
        return 77
    with tempfile.TemporaryDirectory() as work:
        window_start(build, work, "ZELK_RUN_SH_PNG")
    return 0


def warm_pixels(box):
    """The grab of box and the set of its pixels in the colour map's warm echo colours (the
    overlay's texts, grid and detections are white, grey or green)."""
    from PIL import ImageGrab
    image = ImageGrab.grab(bbox=box, xdisplay=os.environ["DISPLAY"]).convert("RGB")
    pixels = image.load()
    warm = set()
    for py in range(image.height):
        for px in range(image.width):
            r, g, b = pixels[px, py]
            if r > 90 and r - b > 60 and r >= g:
                warm.add((px, py))
    return image, warm


def forward(build):
    if not os.environ.get("DISPLAY"):
        print("no X display (run under xvfb-run)")
        return 77
    with tempfile.TemporaryDirectory() as work:
        output = []
        proc = start(build, work, {"WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None}, options=["--forward-looking"])
        m = read_until(proc, output, r"^Simulated head (\S+):", 60)
        check(m is not None and m.group(1) == "62801-1-b_Simulator", "run.sh starts the forward-looking head")
        found = find_window("Kavden ZELK GUI", 90)
        wids = found.stdout.split()
        if not check(bool(wids), "the main window appears" + xdotool_said(found)):
            stop_and_check(proc, work, output)
            return 0
        geometry = xdotool("getwindowgeometry", "--shell", wids[0]).stdout
        g = dict(line.split("=", 1) for line in geometry.split())
        x, y, w, h = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
        box = (x + 2, y + 2, x + w - 2, y + int(h * 0.92))
        # Echo pixels that a grab has and the one a second before has not, in three grabs in a
        # row: a live sector (what is painted once, such as the colour bar, counts once only).
        changes, image = [], None
        _, before = warm_pixels(box)
        deadline = time.time() + 30
        while time.time() < deadline and not (len(changes) >= 3 and min(changes[-3:]) >= 50):
            time.sleep(1.0)
            image, now = warm_pixels(box)
            changes.append(len(now - before))
            before = now
        if os.environ.get("ZELK_RUN_SH_PNG") and image is not None:
            image.save(os.environ["ZELK_RUN_SH_PNG"])
        check(len(changes) >= 3 and min(changes[-3:]) >= 50,
              f"the forward-looking wedge shows echoes that change from ping to ping: new echo pixels {changes}")
        stop_and_check(proc, work, output)
    return 0


def stored_head(work):
    path = os.path.join(work, "config", "Kavden", "settings_sonarid_62810-x_Simulator.ini")
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def restart(build):
    if not os.environ.get("DISPLAY"):
        print("no X display (run under xvfb-run)")
        return 77
    with tempfile.TemporaryDirectory() as work:
        window_start(build, work, "ZELK_RUN_SH_PNG_FIRST")
        first = stored_head(work)
        check("[Config]" in first, "the first start stored the head's settings")

        output = []
        proc = start(build, work, {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None,
                                   "ZELK_PING_REPORT_MS": "1000"})
        check(read_until(proc, output, r"^Pings: [1-9]", 60) is not None, "the headless start counts pings")
        stop_and_check(proc, work, output)
        check(stored_head(work) == first, "the headless start leaves the stored head settings as they were")

        window_start(build, work, "ZELK_RUN_SH_PNG_SECOND")
    return 0


def remote(build):
    """Runs inside a namespace of its own (run.sh is told it is inside already), so this script
    reaches the control service on loopback."""
    if os.environ.get("ZELK_RUN_INSIDE") != "1":
        env = dict(os.environ, ZELK_RUN_INSIDE="1")
        return subprocess.run(["unshare", "-rn", sys.executable, os.path.abspath(__file__), "remote", build],
                              env=env).returncode
    import asyncio
    import json
    import websockets
    template = os.path.join(ROOT, "tests", "remote", "hub", "small_template.txt")
    with tempfile.TemporaryDirectory() as work:
        output = []
        proc = start(build, work, {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None,
                                   "DBUS_SESSION_BUS_ADDRESS": None}, inside=True)
        m = read_until(proc, output, r"^Connected: (\S+)", 60)
        check(m is not None, "zelkgui connects the simulated head")

        async def requests():
            replies = []
            async with websockets.connect("ws://127.0.0.1:40804", open_timeout=20, ping_interval=None) as ws:
                for i in range(10):
                    await ws.send(json.dumps({"method": "design_template", "filename": template,
                                              "database_name": f"new_database_{i}", "bin_sizes": [1.0]}))
                    replies.append(json.loads(await asyncio.wait_for(ws.recv(), 60)))
            return replies

        try:
            replies = asyncio.run(requests())
        except Exception as e:  # a crash closes the socket
            replies = []
            check(False, f"the control service answers every request: {e!r}")
        codes = [r.get("error", {}).get("code") for r in replies]
        check(codes == [-32605] * 10, f"each request gets the grid-line error: {codes}")
        check(proc.poll() is None, "zelkgui is still running")
        stop_and_check(proc, work, output)
    return 0


def refused(build):
    """Inside a namespace of its own, as remote."""
    if os.environ.get("ZELK_RUN_INSIDE") != "1":
        env = dict(os.environ, ZELK_RUN_INSIDE="1")
        return subprocess.run(["unshare", "-rn", sys.executable, os.path.abspath(__file__), "refused", build],
                              env=env).returncode
    import asyncio
    import json
    import websockets
    with tempfile.TemporaryDirectory() as work:
        area = os.path.join(work, "area-is-a-file")
        with open(area, "w") as f:
            f.write("not a folder\n")
        os.makedirs(os.path.join(work, "config", "Kavden"), exist_ok=True)
        with open(os.path.join(work, "config", "Kavden", "zelkgui.ini"), "w") as f:
            f.write("[General]\nrecording_area=%s\n" % area)
        output = []
        proc = start(build, work, {"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None,
                                   "DBUS_SESSION_BUS_ADDRESS": None}, inside=True)
        m = read_until(proc, output, r"^Connected: (\S+)", 60)
        check(m is not None, "zelkgui connects the simulated head")
        request = {"method": "start_recording", "bin_size": 0}

        async def ask():
            async with websockets.connect("ws://127.0.0.1:40804", open_timeout=20, ping_interval=None) as ws:
                await ws.send(json.dumps(request))
                return json.loads(await asyncio.wait_for(ws.recv(), 30))

        try:
            answer = asyncio.run(ask())
        except Exception as e:
            answer = {}
            check(False, f"start_recording is answered: {e!r}")
        error = answer.get("error", {})
        check(error.get("code") == -32000 and error.get("source") == request, f"an error answer: {answer}")
        message = error.get("message", "")
        check(message.startswith("The recording could not start in " + area + "/") and "Not a directory" in message,
              f"the answer names the folder and the cause: {message!r}")
        told = read_until(proc, output, r"^Recording error: (.*)$", 20)
        check(told is not None and told.group(1) == message, "the console says it")
        stop_and_check(proc, work, output)
        check(sum(1 for line in output if line.startswith("Recording error: ")) == 1, "the console says it once")
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("headless", "display", "restart", "remote", "forward", "refused"):
        print(__doc__)
        return 2
    if subprocess.run(["unshare", "-rn", "true"], capture_output=True).returncode != 0:
        print("no user namespaces here: run.sh cannot run")
        return 77
    build = os.path.abspath(sys.argv[2])
    if sys.argv[1] in ("remote", "refused") and os.environ.get("ZELK_RUN_INSIDE") != "1":
        # the run inside the namespace gives the result
        return remote(build) if sys.argv[1] == "remote" else refused(build)
    result = {"headless": headless, "display": display, "restart": restart, "remote": remote,
              "forward": forward, "refused": refused}[sys.argv[1]](build)
    if result == 77:
        return 77
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
