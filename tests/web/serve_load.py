#!/usr/bin/env python3
"""web/serve.py under load and under hostile clients, on loopback only:
200 clients asking at once and 200 that connect and send half a request and
then nothing, held for a few seconds, while a normal request must still be
answered within seconds; idle clients are dropped; control characters get
400; a link out of the folder is not followed; errors are one line each,
never a traceback.

    serve_load.py SERVE_PY
"""
import multiprocessing
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

SERVE = sys.argv[1]
BUSY = 200          # clients asking as fast as they can
BUSY_PROCESSES = 4  # the processes they ask from
IDLE = 200          # clients that send half a request and wait
HOLD_SECONDS = 3    # how long the load lasts
IDLE_SECONDS = 2    # the server's idle timeout for this run (10 s by default)
HELD_SECONDS = 5    # a normal request slower than this under load: the server is held
failures = []


def ask(port, path, timeout=5):
    """One request on its own connection: (status, body, seconds)."""
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(b"GET " + path + b" HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    status = int(head.split(b" ", 2)[1]) if head.startswith(b"HTTP/") else 0
    return status, body, time.monotonic() - started


def busy_clients(port, stop, count, counts):
    """count clients, each asking as fast as it can until stop; puts (answered, refused)."""
    answered = [0, 0]
    lock = threading.Lock()

    def client():
        while time.monotonic() < stop:
            try:
                status, _, _ = ask(port, b"/index.html", timeout=10)
                with lock:
                    answered[0] += status == 200
            except OSError:
                with lock:
                    answered[1] += 1
    threads = [threading.Thread(target=client) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    counts.put(tuple(answered))


with tempfile.TemporaryDirectory(prefix="fivekeys-serve-") as work:
    page = os.path.join(work, "page")
    os.mkdir(page)
    with open(os.path.join(page, "index.html"), "w") as f:
        f.write("<!doctype html><title>page</title>")
    with open(os.path.join(work, "secret.txt"), "w") as f:
        f.write("not for the network")
    os.symlink(os.path.join(work, "secret.txt"), os.path.join(page, "out.txt"))
    os.symlink(os.path.join(page, "index.html"), os.path.join(page, "in.html"))

    server = subprocess.Popen([sys.executable, SERVE, "--port", "0", "--dir", page, "--quiet",
                               "--idle-seconds", str(IDLE_SECONDS)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        port = int(line.rsplit(":", 1)[1].strip().strip("/"))

        # What it refuses, and what it serves.
        for what, path, wanted in [
            ("the page", b"/index.html", 200),
            ("a link inside the folder", b"/in.html", 200),
            ("a link out of the folder", b"/out.txt", 404),
            ("a climb out of the folder", b"/../secret.txt", 404),
            ("an encoded climb", b"/%2e%2e/secret.txt", 404),
            ("a NUL, encoded", b"/index.html%00.png", 400),
            ("a tab, encoded", b"/index%09.html", 400),
            ("a raw control character", b"/index\x01.html", 400),
        ]:
            status, body, _ = ask(port, path)
            if status != wanted:
                failures.append("%s: status %d, wanted %d" % (what, status, wanted))
            if b"not for the network" in body:
                failures.append("%s: served a file from outside the folder" % what)
        raw = socket.create_connection(("127.0.0.1", port), timeout=5)
        raw.sendall(b"GET /\x00 HTTP/1.0\r\n\r\n")
        if not raw.recv(100).startswith(b"HTTP/1.0 400"):
            failures.append("a raw NUL: no 400")
        raw.close()

        # The load: idle ones first, then the busy ones, then normal requests.
        idle = []
        for _ in range(IDLE):
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            s.sendall(b"GET /index.html HTTP/1.1\r\nHost: 127")
            idle.append(s)
        # The busy clients ask from processes of their own, so that the time a
        # normal request takes below is the server's, not this process's
        # threads waiting for each other.
        stop = time.monotonic() + HOLD_SECONDS
        counts = multiprocessing.Queue()
        workers = [multiprocessing.Process(target=busy_clients, args=(port, stop, BUSY // BUSY_PROCESSES, counts))
                   for _ in range(BUSY_PROCESSES)]
        for w in workers:
            w.start()
        slowest = 0.0
        asked = 0
        while time.monotonic() < stop:
            try:
                status, _, seconds = ask(port, b"/index.html", timeout=10)
            except OSError as e:
                failures.append("a normal request under load: %s" % e)
                break
            asked += 1
            slowest = max(slowest, seconds)
            if status != 200:
                failures.append("a normal request under load: status %d" % status)
                break
        answered, refused = 0, 0
        for _ in workers:
            a, r = counts.get(timeout=30)
            answered += a
            refused += r
        for w in workers:
            w.join()
        print("under load: %d busy requests answered, %d refused; %d normal requests, slowest %.3f s" %
              (answered, refused, asked, slowest))
        # A server the clients hold answers after the idle clients' timeouts, one
        # after another (minutes), or never; a busy machine only slows a free
        # one. So the bound is loose: it is no speed goal.
        if slowest >= HELD_SECONDS:
            failures.append("a normal request took %.2f s under load" % slowest)
        if refused:
            failures.append("%d busy requests were refused or dropped" % refused)

        # Idle clients are dropped once their time is up.
        deadline = time.monotonic() + IDLE_SECONDS + 8
        still = list(idle)
        while still and time.monotonic() < deadline:
            for s in list(still):
                s.settimeout(max(0.01, deadline - time.monotonic()))
                try:
                    if s.recv(1) == b"":
                        still.remove(s)
                except socket.timeout:
                    break
                except OSError:
                    still.remove(s)
        if still:
            failures.append("%d idle clients were still held after the idle timeout" % len(still))
        for s in idle:
            s.close()

        # Clients that drop their connection mid-answer are no traceback.
        for _ in range(20):
            s = socket.create_connection(("127.0.0.1", port))
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
            s.sendall(b"GET /index.html HTTP/1.0\r\n\r\n")
            s.close()
        ask(port, b"/index.html")
    finally:
        server.terminate()
        _, err = server.communicate(timeout=10)
    if "Traceback" in err:
        failures.append("the server printed a traceback:\n" + err[:2000])

for failure in failures:
    print("FAILED:", failure)
print("server load: %d failed" % len(failures))
sys.exit(1 if failures else 0)
