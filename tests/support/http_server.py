#!/usr/bin/python3
"""The tests' own HTTP server, on 127.0.0.1 only.

Binds an ephemeral port, prints it on the first line of standard output and serves until killed.
Routes (GET and HEAD unless noted):

  /files/<name>             the file <root>/<name> (404 when it is missing)
  /status/<code>            an empty answer with that status
  /nohead/<code>/<route>    HEAD answers <code>; GET is served by /<route>
  /redirect/<n>/<route>     a chain of n redirects (302), then /<route>
  /redirect-to?location=L   one redirect to L, whatever its scheme
  /stall                    accepts the request and never answers (until the server is killed)
  /slow/<route>             the body of /<route> in small pieces with pauses between them
  /gate/<key>/<route>       GET sends the first half of the body of /<route>, then waits until
                            /release/<key> has been requested (HEAD answers at once)
  /release/<key>            opens the gate <key>
  /truncated/<route>        GET announces the whole body of /<route>, sends half and closes
  /empty                    200 with an empty body
  /big/<mib>                a generated playlist of that many MiB, streamed (never held whole)
  /endless?pause=S          200 with no length and a playlist body that never ends, 64 KiB at a
                            time with S seconds between pieces (0 unless given)
  /html                     200 with the HTML page of an expired account (text/html)
  /xtream/get.php           the Xtream export: 200 with a list when username, password, type and
                            output match (--xtream-user, --xtream-password), else 401

Every request is appended to --log as "METHOD<TAB>path-and-query<TAB>user-agent".
"""
import argparse
import http.server
import os
import sys
import threading
import time
import urllib.parse

ARGS = None
LOG_LOCK = threading.Lock()
GATES = {}
GATES_LOCK = threading.Lock()

XTREAM_LIST = (
    "#EXTM3U\n"
    '#EXTINF:-1 tvg-id="um" group-title="Canais | Abertos",Canal Um\n'
    "http://127.0.0.1/live/um.ts\n"
    '#EXTINF:-1 group-title="Filmes | Ação",O Filme\n'
    "http://127.0.0.1/movie/filme.mp4\n"
)


def gate(key):
    with GATES_LOCK:
        return GATES.setdefault(key, threading.Event())


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "OrbeTestServer/1"

    def log_message(self, *args):
        pass

    def record(self):
        if not ARGS.log:
            return
        line = "%s\t%s\t%s\n" % (self.command, self.path, self.headers.get("User-Agent", ""))
        with LOG_LOCK:
            with open(ARGS.log, "a", encoding="utf-8") as log:
                log.write(line)

    def do_HEAD(self):
        self.record()
        self.route(self.path, head=True)

    def do_GET(self):
        self.record()
        self.route(self.path, head=False)

    # ---- answers

    def answer(self, status, body=b"", head=False, content_type="audio/x-mpegurl"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head and body:
            self.wfile.write(body)

    def body_of(self, route):
        """The status and body that GET /<route> would give, for the wrapping routes."""
        parts = urllib.parse.urlsplit(route)
        path = parts.path
        if path.startswith("/files/"):
            name = urllib.parse.unquote(path[len("/files/"):])
            full = os.path.join(ARGS.root, name)
            if "/" in name or not os.path.isfile(full):
                return 404, b""
            with open(full, "rb") as f:
                return 200, f.read()
        if path.startswith("/status/"):
            return int(path[len("/status/"):]), b""
        if path == "/empty":
            return 200, b""
        if path == "/xtream/get.php":
            query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
            ok = (query.get("username") == [ARGS.xtream_user] and query.get("password") == [ARGS.xtream_password]
                  and query.get("type") == ["m3u_plus"] and query.get("output") == ["m3u8"])
            return (200, XTREAM_LIST.encode("utf-8")) if ok else (401, b"")
        return 404, b""

    def route(self, target, head):
        path = urllib.parse.urlsplit(target).path
        if path.startswith("/nohead/"):
            code, _, rest = path[len("/nohead/"):].partition("/")
            if head:
                return self.answer(int(code), head=True)
            return self.route("/" + rest + self.query_of(target), head)
        if path.startswith("/redirect/"):
            count, _, rest = path[len("/redirect/"):].partition("/")
            n = int(count)
            location = "/redirect/%d/%s" % (n - 1, rest) if n > 1 else "/" + rest
            self.send_response(302)
            self.send_header("Location", location + self.query_of(target))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/redirect-to":
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)
            self.send_response(302)
            self.send_header("Location", query.get("location", ["/"])[0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/stall":
            while True:
                time.sleep(3600)
        if path.startswith("/release/"):
            gate(path[len("/release/"):]).set()
            return self.answer(200, b"ok", head, "text/plain")
        if path.startswith("/gate/"):
            key, _, rest = path[len("/gate/"):].partition("/")
            status, body = self.body_of("/" + rest + self.query_of(target))
            if head or status != 200:
                return self.answer(status, body, head)
            half = len(body) // 2
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:half])
            self.wfile.flush()
            gate(key).wait(120)
            self.wfile.write(body[half:])
            return
        if path.startswith("/slow/"):
            status, body = self.body_of(target[len("/slow"):])
            if head or status != 200:
                return self.answer(status, body, head)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            step = max(1, len(body) // 8)
            for at in range(0, len(body), step):
                self.wfile.write(body[at:at + step])
                self.wfile.flush()
                time.sleep(0.05)
            return
        if path.startswith("/truncated/"):
            status, body = self.body_of(target[len("/truncated"):])
            if head or status != 200:
                return self.answer(status, body, head)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        if path.startswith("/big/"):
            return self.big(float(path[len("/big/"):]), head)
        if path == "/endless":
            return self.endless(target, head)
        if path == "/html":
            page = ("<!DOCTYPE html>\n<html><head><title>Conta expirada</title></head>"
                    "<body><h1>Sua assinatura expirou</h1></body></html>\n").encode("utf-8")
            return self.answer(200, page, head, "text/html; charset=utf-8")
        status, body = self.body_of(target)
        return self.answer(status, body, head)

    @staticmethod
    def query_of(target):
        query = urllib.parse.urlsplit(target).query
        return "?" + query if query else ""

    def endless(self, target, head):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(target).query)
        pause = float(query.get("pause", ["0"])[0])
        self.send_response(200)
        self.send_header("Content-Type", "audio/x-mpegurl")
        self.end_headers()
        if head:
            return
        line = b'#EXTINF:-1 group-title="Sem Fim",Canal\nhttp://127.0.0.1/live/sem-fim.ts\n'
        piece = b"#EXTM3U\n" + line * (65536 // len(line))
        try:
            while True:
                self.wfile.write(piece)
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            return

    def big(self, mib, head):
        line = ('#EXTINF:-1 tvg-id="c%08d" group-title="Canais | Grupo %03d",Canal %08d\n'
                "http://127.0.0.1/live/user/pass/%08d.ts\n")
        total = int(mib * 1024 * 1024)
        self.send_response(200)
        self.send_header("Content-Length", str(total))
        self.end_headers()
        if head:
            return
        sent = 0
        header = b"#EXTM3U\n"
        self.wfile.write(header)
        sent += len(header)
        n = 0
        while sent < total:
            chunk = "".join(line % (i, i % 500, i, i) for i in range(n, n + 2000)).encode()
            n += 2000
            chunk = chunk[:total - sent]
            self.wfile.write(chunk)
            sent += len(chunk)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--log", default="")
    parser.add_argument("--xtream-user", default="")
    parser.add_argument("--xtream-password", default="")
    ARGS = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
