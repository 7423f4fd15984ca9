"""Downloads against a server that sends without end: the add window shows the bytes received, and
neither closing the window nor killing the program leaves its curl running."""

from __future__ import annotations

import http.server
import os
import threading
import time
import unittest
from pathlib import Path

from harness import HarnessError, Session
from test_views import click_label, type_into, widgets

BUSY = "Validando URL e baixando playlist... "


class _EndlessHandler(http.server.BaseHTTPRequestHandler):
    """HEAD answers at once; GET sends a playlist that never ends, a piece every 50 ms."""
    protocol_version = "HTTP/1.0"
    stop = threading.Event()

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.send_response(200)
        self.send_header("Content-Type", "audio/x-mpegurl")
        self.end_headers()

    def do_GET(self):
        self.do_HEAD()
        piece = b'#EXTINF:-1 group-title="Sem Fim",Canal\nhttp://127.0.0.1/sem-fim.ts\n' * 200
        try:
            self.wfile.write(b"#EXTM3U\n")
            while not self.stop.is_set():
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(0.05)
        except OSError:
            pass


def curls_of(home: Path) -> list[int]:
    """Running curl processes (zombies left unreaped do not count) started for this session."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            environ = (entry / "environ").read_bytes()
        except OSError:
            continue
        name = stat[stat.find("(") + 1:stat.rfind(")")]
        state = stat[stat.rfind(")") + 2:].split()[0]
        if name == "curl" and state != "Z" and f"HOME={home}".encode() in environ.split(b"\0"):
            found.append(int(entry.name))
    return found


def partial_files(s: Session) -> list[Path]:
    cache = s.config / "orbe-app" / "cache"
    return [p for p in cache.iterdir() if ".part-" in p.name] if cache.is_dir() else []


def eventually(check, timeout=30.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.1)
    raise HarnessError(f"timed out waiting for {what}")


class DownloadsEndToEnd(unittest.TestCase):
    def setUp(self):
        _EndlessHandler.stop.clear()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _EndlessHandler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.addCleanup(_EndlessHandler.stop.set)
        self.address = f"http://127.0.0.1:{self.server.server_address[1]}/sem-fim.m3u"

    def start_download(self, s: Session):
        s.wait_state(lambda st: st["window"] == [1120, 680], what="first frame")
        click_label(s, "➕ Adicionar Lista")
        s.wait_state(lambda st: st["show_add_window"], what="add window open")
        click_label(s, "🌐 Apenas a URL Web")
        click_label(s, "https://exemplo.com/lista.m3u8")
        type_into(s, self.address)
        s.wait_state(lambda st: st["m3u_url"] == self.address, what="address typed")
        click_label(s, "💾 Validar e Salvar URL")
        eventually(lambda: any(k.startswith(BUSY) and k.endswith("/s)") for k in widgets(s)),
                   what="the bytes received beside the spinner")
        eventually(lambda: curls_of(s.home) and partial_files(s), what="curl writing its temporary file")

    def test_closing_the_window_during_a_download_stops_curl_and_removes_its_file(self):
        with Session(env={"ORBE_STATE_WIDGETS": "1"}) as s:
            self.start_download(s)
            self.assertEqual(s.close_window_and_wait(timeout=30), 0)
            # Stopped before the program ended, not some time later.
            self.assertEqual(curls_of(s.home), [])
            self.assertEqual(partial_files(s), [])

    def test_killing_the_program_during_a_download_takes_curl_with_it(self):
        with Session(env={"ORBE_STATE_WIDGETS": "1"}) as s:
            self.start_download(s)
            s.app.kill()
            s.app.wait(timeout=10)
            eventually(lambda: not curls_of(s.home), what="curl to end with the program")


if __name__ == "__main__":
    unittest.main()
