#!/usr/bin/env python3
"""What the headless game's command line refuses, and what a script run
leaves behind in the temporary folder.

    command_line.py GAME
"""
import os
import subprocess
import sys
import tempfile

GAME = sys.argv[1]
failures = []

with tempfile.TemporaryDirectory(prefix="fivekeys-cli-") as work:
    tmp = os.path.join(work, "tmp")
    os.mkdir(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    data = os.path.join(work, "data")
    empty = os.path.join(work, "no-content")
    os.mkdir(empty)
    script = os.path.join(work, "boot.script")
    with open(script, "w") as f:
        f.write("boot\n")

    def run(*args):
        return subprocess.run([GAME, *args, "--quiet"], env=env, cwd=work, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=20)

    cases = [
        # (what, arguments, exit status wanted)
        ("a script that is a folder", ["--script", work], 2),
        ("an empty data folder name", ["--data", "", "--seconds", "0"], 2),
        ("endless seconds", ["--seconds", "inf"], 2),
        ("seconds that are no number", ["--seconds", "nan"], 2),
        ("a boot with no first scene", ["--script", script, "--content", empty, "--data", data], 1),
        ("a script given a data folder", ["--script", script, "--data", data], 0),
        ("a script with a folder of its own", ["--script", script], 0),
    ]
    for what, args, wanted in cases:
        result = run(*args)
        if result.returncode != wanted:
            failures.append("%s: exit status %d, wanted %d; it printed %r %r" %
                            (what, result.returncode, wanted, result.stdout[-300:], result.stderr[-300:]))
        left = os.listdir(tmp)
        if left:
            failures.append("%s: left %s in the temporary folder" % (what, left))
        if "preferences.store" in os.listdir(work):
            failures.append("%s: saved into the current folder" % what)

for failure in failures:
    print("FAILED:", failure)
print("command line: %d failed" % len(failures))
sys.exit(1 if failures else 0)
