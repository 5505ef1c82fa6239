#!/usr/bin/env python3
"""SIGINT, SIGTERM and SIGHUP stop the game the way quitting does: the
preferences are saved and it exits with status 0, in the console (waiting
for a line, game time standing still) and in the headless game. A script
run stops too, short of its end (status 1), and takes its folder of
preferences with it.

    stop_signals.py GAME
"""
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

GAME = sys.argv[1]
TIMEOUT = 20  # seconds for any one step; a hang fails the test
failures = []


def read_until(proc, marker, count):
    """Reads the game's output until `marker` has come `count` times."""
    seen = b""
    deadline = time.monotonic() + TIMEOUT
    while seen.count(marker) < count:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
            raise TimeoutError("no %r in the output: %r" % (marker, seen[-400:]))
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            raise EOFError("the game ended early: %r" % seen[-400:])
        seen += chunk
    return seen


def store_of(folder):
    path = os.path.join(folder, "preferences.store")
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def leftovers(folder):
    return [n for n in os.listdir(folder) if ".tmp-" in n or ".corrupt-" in n]


for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    name = sig.name
    with tempfile.TemporaryDirectory(prefix="fivekeys-signals-") as data:
        # The console, waiting for the next line a second after a change:
        # the change has not reached the file, since game time stands still.
        proc = subprocess.Popen([GAME, "--console", "--data", data, "--quiet"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            read_until(proc, b"> ", 1)
            proc.stdin.write(b"set level4 int 1\n")
            proc.stdin.flush()
            read_until(proc, b"> ", 1)
            proc.send_signal(sig)
            status = proc.wait(TIMEOUT)
        except Exception as e:  # noqa: BLE001 - any failure is reported the same way
            proc.kill()
            proc.wait()
            failures.append("console, %s: %s" % (name, e))
            continue
        if status != 0:
            failures.append("console, %s: exit status %d" % (name, status))
        if b"6:level4 1\n" not in store_of(data):
            failures.append("console, %s: the change was not saved (store: %r)" % (name, store_of(data)[:120]))
        if leftovers(data):
            failures.append("console, %s: left %s" % (name, leftovers(data)))

    with tempfile.TemporaryDirectory(prefix="fivekeys-signals-") as data:
        # The headless game, playing a day of game time.
        proc = subprocess.Popen([GAME, "--seconds", "86400", "--data", data], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            read_until(proc, b"preferences: ", 1)
            proc.send_signal(sig)
            out, _ = proc.communicate(timeout=TIMEOUT)
            status = proc.returncode
        except Exception as e:  # noqa: BLE001
            proc.kill()
            proc.wait()
            failures.append("headless, %s: %s" % (name, e))
            continue
        if status != 0:
            failures.append("headless, %s: exit status %d" % (name, status))
        if ("stopped by " + name).encode() not in out:
            failures.append("headless, %s: no line saying it stopped" % name)

    with tempfile.TemporaryDirectory(prefix="fivekeys-signals-") as tmp:
        # A script run with no data folder, in the middle of a long frames
        # line: it plays over a scratch folder of its own in TMPDIR.
        script = os.path.join(tmp, "long.script")
        with open(script, "w") as f:
            f.write("boot\necho \"playing\"\nframes 100000000\n")
        scratch = os.path.join(tmp, "scratch")
        os.mkdir(scratch)
        proc = subprocess.Popen([GAME, "--script", script], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, env=dict(os.environ, TMPDIR=scratch))
        try:
            read_until(proc, b"playing", 1)
            proc.send_signal(sig)
            out, _ = proc.communicate(timeout=TIMEOUT)
            status = proc.returncode
        except Exception as e:  # noqa: BLE001
            proc.kill()
            proc.wait()
            failures.append("script, %s: %s" % (name, e))
            continue
        if status != 1:
            failures.append("script, %s: exit status %d" % (name, status))
        if ("stopped by " + name).encode() not in out:
            failures.append("script, %s: no line saying it stopped" % name)
        if os.listdir(scratch):
            failures.append("script, %s: left %s" % (name, os.listdir(scratch)))

for failure in failures:
    print("FAILED:", failure)
print("stop signals: %d failed" % len(failures))
sys.exit(1 if failures else 0)
