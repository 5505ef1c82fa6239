#!/usr/bin/env python3
"""Serves the page folder over HTTP with the types a browser wants.

    python3 web/serve.py [--port 8080] [--host] [--dir build/web/page]

Binds 127.0.0.1 (this machine only) unless --host is given, which opens it
to the network so that a phone on the same network can play."""
import argparse
import functools
import http.server
import socket
import sys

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


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # The offline cache decides what is kept; the browser asks each time.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404, "Not found")
        return None

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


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
    args = parser.parse_args()

    handler = functools.partial(PageHandler, directory=args.dir)
    bind = "0.0.0.0" if args.host else "127.0.0.1"
    try:
        server = http.server.ThreadingHTTPServer((bind, args.port), handler)
    except OSError as e:
        print(f"cannot listen on {bind}:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    server.quiet = args.quiet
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
