#!/usr/bin/env python3
"""Serves the page folder over HTTP with the types a browser wants.

    python3 web/serve.py [--port 8080] [--host] [--dir build/web/page]

Binds 127.0.0.1 (this machine only) unless --host is given, which opens it
to the network so that a phone on the same network can play. A client that
sends nothing for 10 s is dropped, so idle or half-sent requests cannot hold
the server; a path with control characters is refused; nothing outside the
page folder is served, not even through a link inside it.

A file with a compressed copy beside it (NAME.br, NAME.gz, made by the
build) is sent as that copy, with its Content-Encoding, to a client that
accepts it; every answer for such a file says it varies with
Accept-Encoding."""
import argparse
import email.utils
import functools
import http.server
import os
import socket
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
}


IDLE_SECONDS = 10  # a client silent this long is dropped

# The compressed copies looked for beside a file, best first: (coding, suffix).
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted_codings(header):
    """The content codings an Accept-Encoding header accepts (q above 0);
    "*" stands for any not named."""
    named, star = {}, False
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        coding = fields[0].strip().lower()
        if not coding:
            continue
        q = 1.0
        for param in fields[1:]:
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if coding == "*":
            star = q > 0
        else:
            named[coding] = q > 0
    return {coding for coding, _ in ENCODINGS if named.get(coding, star)}


def has_control_characters(text):
    return any(ord(c) < 0x20 or ord(c) == 0x7F for c in text)


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def setup(self):
        self.timeout = self.server.idle_seconds  # applied to the socket by the base setup
        super().setup()

    def parse_request(self):
        if not super().parse_request():
            return False
        # NUL and other control characters, raw or %-encoded, name no file.
        if has_control_characters(self.path) or has_control_characters(urllib.parse.unquote(self.path)):
            self.send_error(400, "Control characters in the path")
            return False
        return True

    def translate_path(self, path):
        # The file the path names, when it lies inside the page folder once
        # every link is resolved; else a name that is never there.
        local = super().translate_path(path)
        if not self.inside(local):
            return os.path.join(os.path.realpath(self.directory), "\0outside")  # os.stat refuses it: 404
        return local

    def inside(self, path):
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        return real == root or real.startswith(root + os.sep)

    def file_named(self):
        """The regular file the request names (a folder's index.html for a
        path ending in /), or None."""
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not urllib.parse.urlsplit(self.path).path.endswith("/"):
                return None  # the base handler sends the redirect
            path = os.path.join(path, "index.html")
        return path if os.path.isfile(path) else None

    def send_head(self):
        self.varies = False
        try:
            path = self.file_named()
            if path:
                copies = [(coding, path + suffix) for coding, suffix in ENCODINGS
                          if os.path.isfile(path + suffix) and self.inside(path + suffix)]
                self.varies = bool(copies)
                wanted = accepted_codings(self.headers.get("Accept-Encoding"))
                for coding, copy in copies:
                    if coding in wanted:
                        return self.send_copy(path, copy, coding)
            return super().send_head()
        except ValueError:  # a name the file system refuses
            self.send_error(404, "File not found")
            return None

    def send_copy(self, path, copy, coding):
        """Sends the compressed copy of path, typed as path."""
        try:
            f = open(copy, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            fs = os.fstat(f.fileno())
            since = self.headers.get("If-Modified-Since")
            if since and not self.headers.get("If-None-Match"):
                try:
                    when = email.utils.parsedate_to_datetime(since)
                    if when.tzinfo is not None and int(fs.st_mtime) <= when.timestamp():
                        self.send_response(304)
                        self.end_headers()
                        f.close()
                        return None
                except (TypeError, ValueError, OverflowError, IndexError):
                    pass
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", coding)
            self.send_header("Content-Length", str(fs.st_size))
            self.send_header("Last-Modified", self.date_time_string(fs.st_mtime))
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def end_headers(self):
        # The offline cache decides what is kept; the browser asks each time.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        if getattr(self, "varies", False):
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404, "Not found")
        return None

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


class PageServer(http.server.ThreadingHTTPServer):
    request_queue_size = 256  # the listen backlog: a burst of phones and page loads
    daemon_threads = True

    def handle_error(self, request, client_address):
        # One line per error, never a traceback. A client that went away is
        # its own business: said only when not --quiet.
        error = sys.exc_info()[1]
        dropped = isinstance(error, (ConnectionError, TimeoutError, socket.timeout))
        if dropped and self.quiet:
            return
        name = type(error).__name__ if error else "error"
        print(f"{client_address[0]}:{client_address[1]}: {name}: {error}", file=sys.stderr, flush=True)


def addresses():
    """This machine's addresses on its networks, best guess first."""
    found = []
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("192.0.2.1", 9))  # no packet is sent: this only picks the route
            found.append(s.getsockname()[0])
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            if info[4][0] not in found and not info[4][0].startswith("127."):
                found.append(info[4][0])
    except OSError:
        pass
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8080, help="port to listen on (0: any free one)")
    parser.add_argument("--host", action="store_true", help="listen on the network, not only on this machine")
    parser.add_argument("--dir", default="build/web/page", help="the page folder")
    parser.add_argument("--quiet", action="store_true", help="do not log each request")
    parser.add_argument("--idle-seconds", type=float, default=IDLE_SECONDS, help=argparse.SUPPRESS)
    args = parser.parse_args()

    handler = functools.partial(PageHandler, directory=args.dir)
    bind = "0.0.0.0" if args.host else "127.0.0.1"
    try:
        server = PageServer((bind, args.port), handler)
    except OSError as e:
        print(f"cannot listen on {bind}:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    server.quiet = args.quiet
    server.idle_seconds = args.idle_seconds
    port = server.server_address[1]
    print(f"Five Keys is served on http://127.0.0.1:{port}/", flush=True)
    if args.host:
        print("WARNING: --host opens the game to every device on this network; stop it with Ctrl-C when done.",
              flush=True)
        for address in addresses():
            print(f"  on a phone on the same network: http://{address}:{port}/", flush=True)
        print("  (a phone keeps the game for offline play and installs it only from a secure address,"
              " such as this machine's own 127.0.0.1 or an https one)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
