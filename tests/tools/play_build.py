#!/usr/bin/env python3
"""What ./scripts/play builds before the window opens: its build_window,
run into fresh folders with the build step asked only what it would do
(ninja -t commands), so nothing is compiled. Only the window is linked,
with Ninja, also in a folder an older checkout configured with Make.

    play_build.py ROOT
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = sys.argv[1]
failures = []

# The script's own function, with "cmake --build DIR ... [--target T]"
# answered by the commands Ninja would run for T in DIR.
RUN = r'''
source "$ROOT/scripts/lib.sh"
cmake() {
    if [ "$1" = --build ]; then
        local dir="$2" target=all
        shift 2
        while [ $# -gt 0 ]; do
            if [ "$1" = --target ]; then target="$2"; fi
            shift
        done
        [ -f "$dir/build.ninja" ] || { echo "no Ninja build in $dir" >&2; return 1; }
        command ninja -C "$dir" -t commands "$target"
    else
        command cmake "$@"
    fi
}
build_window "$DIR"
'''


def linked(dir):
    """The programs the window's first build would link, by name."""
    done = subprocess.run(["bash", "-c", RUN], env=dict(os.environ, ROOT=ROOT, DIR=dir, JOBS="2"),
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        failures.append(f"build_window {dir} failed: {done.stderr.strip()}")
        return set()
    return {m for m in re.findall(r"-o (\S+)", done.stdout) if not m.endswith(".o")}


with tempfile.TemporaryDirectory(prefix="fivekeys-play-") as work:
    fresh = os.path.join(work, "fresh")
    programs = linked(fresh)
    if programs != {"fivekeys_window"}:
        failures.append(f"a fresh clone's first start links {sorted(programs)}, not only fivekeys_window")

    # A folder an older checkout's ./scripts/play made with Make starts afresh with Ninja.
    old = os.path.join(work, "old")
    made = subprocess.run(["cmake", "-S", ROOT, "-B", old, "-G", "Unix Makefiles", "-DFIVEKEYS_TESTS=OFF"],
                          capture_output=True, text=True, timeout=120)
    if made.returncode != 0:
        failures.append(f"could not make the old folder: {made.stderr.strip()}")
    elif linked(old) != {"fivekeys_window"}:
        failures.append("a folder made by Make is not built again with Ninja for the window alone")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
