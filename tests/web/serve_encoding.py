#!/usr/bin/env python3
"""web/serve.py's compressed answers, on loopback: a file with its .br and
.gz beside it goes to each client in the best coding it accepts, with its
own type, Content-Encoding and Vary: Accept-Encoding, and decodes to the
very bytes of the file; a client that accepts neither (or refuses them with
q=0) gets the file as it is; a file with no copies is sent as it is, with no
Vary; a copy that is a link out of the folder is never sent.

    serve_encoding.py SERVE_PY
"""
import gzip
import os
import socket
import subprocess
import sys
import tempfile
import zlib

SERVE = sys.argv[1]
failures = []


def ask(port, path, headers=(), method=b"GET"):
    """(status, headers as a dict of lower-case names, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        head = method + b" " + path + b" HTTP/1.0\r\nHost: 127.0.0.1\r\n"
        for line in headers:
            head += line + b"\r\n"
        s.sendall(head + b"\r\n")
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    top, _, body = data.partition(b"\r\n\r\n")
    lines = top.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ", 2)[1])
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return status, fields, body


def brotli_decode(data):
    # Python has no brotli of its own: node's zlib decodes it.
    done = subprocess.run(["node", "-e", "process.stdout.write(require('zlib').brotliDecompressSync("
                           "require('fs').readFileSync(0)))"], input=data, capture_output=True)
    if done.returncode != 0:
        raise ValueError(done.stderr.decode(errors="replace"))
    return done.stdout


def decoded(coding, body):
    if coding is None:
        return body
    if coding == "gzip":
        return gzip.decompress(body)
    if coding == "br":
        return brotli_decode(body)
    raise ValueError("unknown coding " + coding)


with tempfile.TemporaryDirectory(prefix="fivekeys-encoding-") as work:
    page = os.path.join(work, "page")
    os.mkdir(page)
    # Not very compressible, so that a copy served as the file would show.
    wasm = bytes((i * 7919 + (i >> 5)) % 251 for i in range(200000))
    with open(os.path.join(page, "game.wasm"), "wb") as f:
        f.write(wasm)
    with open(os.path.join(page, "game.wasm.gz"), "wb") as f:
        f.write(gzip.compress(wasm, mtime=0))
    node = subprocess.run(["node", "-e", "const z=require('zlib'),fs=require('fs');"
                           "fs.writeFileSync(process.argv[1]+'.br',z.brotliCompressSync(fs.readFileSync(process.argv[1])))",
                           os.path.join(page, "game.wasm")], capture_output=True)
    if node.returncode != 0:
        failures.append("node could not make a .br: " + node.stderr.decode(errors="replace"))
    script = b"console.log('only gzip beside me');\n" * 50
    with open(os.path.join(page, "only-gzip.js"), "wb") as f:
        f.write(script)
    with open(os.path.join(page, "only-gzip.js.gz"), "wb") as f:
        f.write(gzip.compress(script, mtime=0))
    html = b"<!doctype html><title>page</title>" * 20
    with open(os.path.join(page, "index.html"), "wb") as f:
        f.write(html)
    with open(os.path.join(page, "index.html.gz"), "wb") as f:
        f.write(gzip.compress(html, mtime=0))
    with open(os.path.join(page, "plain.json"), "wb") as f:
        f.write(b'{"copies": "none"}')
    # A copy that is a link out of the folder is not the page's.
    with open(os.path.join(work, "secret.gz"), "wb") as f:
        f.write(gzip.compress(b"not for the network", mtime=0))
    with open(os.path.join(page, "linked.txt"), "wb") as f:
        f.write(b"the page's own text")
    os.symlink(os.path.join(work, "secret.gz"), os.path.join(page, "linked.txt.gz"))

    server = subprocess.Popen([sys.executable, SERVE, "--port", "0", "--dir", page, "--quiet"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        port = int(line.rsplit(":", 1)[1].strip().strip("/"))
        files = {b"/game.wasm": (wasm, "application/wasm"),
                 b"/only-gzip.js": (script, "text/javascript; charset=utf-8"),
                 b"/": (html, "text/html; charset=utf-8"),
                 b"/plain.json": (b'{"copies": "none"}', "application/json"),
                 b"/linked.txt": (b"the page's own text", "text/plain")}
        # (what, path, Accept-Encoding or None, the coding wanted, whether it varies)
        cases = [
            ("a browser's header", b"/game.wasm", b"gzip, deflate, br", "br", True),
            ("gzip alone", b"/game.wasm", b"gzip", "gzip", True),
            ("br refused with q=0", b"/game.wasm", b"gzip;q=0.5, br;q=0", "gzip", True),
            ("both refused", b"/game.wasm", b"br;q=0, gzip;q=0", None, True),
            ("identity only", b"/game.wasm", b"identity", None, True),
            ("no header", b"/game.wasm", None, None, True),
            ("any coding", b"/game.wasm", b"*", "br", True),
            ("any but br", b"/game.wasm", b"*, br;q=0", "gzip", True),
            ("upper case", b"/game.wasm", b"GZIP", "gzip", True),
            ("br asked, only a .gz beside", b"/only-gzip.js", b"br, gzip", "gzip", True),
            ("br alone asked, only a .gz beside", b"/only-gzip.js", b"br", None, True),
            ("the folder's index.html", b"/", b"gzip", "gzip", True),
            ("a file with no copies", b"/plain.json", b"gzip, br", None, False),
            ("a copy linked from outside", b"/linked.txt", b"gzip", None, False),
        ]
        for what, path, accept, coding, varies in cases:
            headers = [b"Accept-Encoding: " + accept] if accept is not None else []
            status, fields, body = ask(port, path, headers)
            wanted, kind = files[path]
            if status != 200:
                failures.append("%s: status %d" % (what, status))
                continue
            if fields.get("content-encoding") != coding:
                failures.append("%s: Content-Encoding %r, wanted %r" % (what, fields.get("content-encoding"), coding))
            if fields.get("content-type") != kind:
                failures.append("%s: Content-Type %r, wanted %r" % (what, fields.get("content-type"), kind))
            if ("accept-encoding" in fields.get("vary", "").lower()) != varies:
                failures.append("%s: Vary %r" % (what, fields.get("vary")))
            if int(fields.get("content-length", -1)) != len(body):
                failures.append("%s: Content-Length %s for %d bytes" % (what, fields.get("content-length"), len(body)))
            try:
                if decoded(fields.get("content-encoding"), body) != wanted:
                    failures.append("%s: the answer does not decode to the file's bytes" % what)
            except (OSError, ValueError, zlib.error, EOFError) as e:
                failures.append("%s: the answer does not decode: %s" % (what, e))
            if coding is not None and len(body) >= len(wanted):
                failures.append("%s: %d bytes sent for a file of %d" % (what, len(body), len(wanted)))
            if b"not for the network" in body:
                failures.append("%s: served a file from outside the folder" % what)

        # HEAD says the same as GET, with no body.
        status, fields, body = ask(port, b"/game.wasm", [b"Accept-Encoding: gzip"], method=b"HEAD")
        if status != 200 or fields.get("content-encoding") != "gzip" or body:
            failures.append("HEAD: status %d, coding %r, %d bytes of body" %
                            (status, fields.get("content-encoding"), len(body)))
        # A revalidation of an unchanged compressed file is answered with 304.
        _, fields, _ = ask(port, b"/game.wasm", [b"Accept-Encoding: gzip"])
        status, _, body = ask(port, b"/game.wasm", [b"Accept-Encoding: gzip",
                                                     b"If-Modified-Since: " + fields["last-modified"].encode()])
        if status != 304 or body:
            failures.append("a revalidation: status %d with %d bytes" % (status, len(body)))
        # A folder without its slash is still sent on to it.
        os.mkdir(os.path.join(page, "sub"))
        status, fields, _ = ask(port, b"/sub", [b"Accept-Encoding: gzip"])
        if status != 301:
            failures.append("a folder without its slash: status %d" % status)
    finally:
        server.terminate()
        _, err = server.communicate(timeout=10)
    if "Traceback" in err:
        failures.append("the server printed a traceback:\n" + err[:2000])

for failure in failures:
    print("FAILED:", failure)
print("compressed answers: %d failed" % len(failures))
sys.exit(1 if failures else 0)
