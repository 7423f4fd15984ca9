"""Playback on the real binary with the real mpv: a short HLS test stream served from 127.0.0.1,
played from a registered local playlist, drawn inside the central area (and nowhere else) once
the attempt has lasted 2.0 s; the video follows the area through resizing and full screen, keys
reach Orbe with the pointer over the video, a dead link ends in the failure texts, and closing
the window leaves no mpv behind.

Under Xvfb mpv's default video output falls back to one that ignores --wid, so the tests give mpv
a configuration of their own through MPV_HOME (vo=gpu with gpu-sw); Orbe's command line is the
product's."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import HarnessError, LocalServer, Session

SCREEN_W, SCREEN_H = 1600, 1000
NAME = "Padrão de Teste"
XTREAM_USER = "assinante-e2e"
XTREAM_PASSWORD = "senha-e2e-7319"


def make_hls(folder: Path, seconds: int = 60):
    """An HLS VOD stream of ffmpeg's test pattern, without sound, in 2-second segments."""
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25",
                    "-t", str(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p",
                    "-f", "hls", "-hls_time", "2", "-hls_list_size", "0", "-hls_playlist_type", "vod",
                    str(folder / "index.m3u8")], check=True, timeout=120)


def free_port() -> int:
    """A loopback port that nothing listens on (closed again at once)."""
    import socket
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


# ---- what the screen shows

def is_pattern(r: int, g: int, b: int) -> bool:
    """A strongly coloured pixel: the test pattern is made of them, Orbe's dark theme has none (but
    for its colour icons, whose widgets a Shot leaves out)."""
    return max(r, g, b) >= 160 and max(r, g, b) - min(r, g, b) >= 140


def icon_rects(s: Session) -> list:
    """Screen rectangles of the widgets whose labels hold an icon (colour emoji where the system
    has a colour font)."""
    wx, wy, _, _ = s.geometry()
    return [(wx + x, wy + y, w, h) for label, x, y, w, h in s.state().get("widgets", [])
            if any(ord(c) >= 0x2190 for c in label)]


class Shot:
    """A screenshot as raw RGB bytes (ImageMagick does the decoding)."""

    def __init__(self, png: Path, env: dict, skip=()):
        self.png = png
        self.skip = list(skip)
        raw = subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], env=env, stdout=subprocess.PIPE,
                             check=True, timeout=60).stdout
        self.data = raw
        if len(raw) != SCREEN_W * SCREEN_H * 3:
            raise HarnessError(f"unexpected screenshot size {len(raw)}")

    def pattern(self, step: int = 2):
        """(count, bounding box (x0, y0, x1, y1) or None) of the pattern pixels, sampled every `step`."""
        data, count = self.data, 0
        x0 = y0 = 10 ** 9
        x1 = y1 = -1
        for y in range(0, SCREEN_H, step):
            row = y * SCREEN_W * 3
            for x in range(0, SCREEN_W, step):
                i = row + x * 3
                if is_pattern(data[i], data[i + 1], data[i + 2]) and not self.skipped(x, y):
                    count += 1
                    x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
        return count, (None if count == 0 else (x0, y0, x1 + 1, y1 + 1))

    def pattern_outside(self, rect, step: int = 2) -> int:
        x, y, w, h = rect
        count, data = 0, self.data
        for yy in range(0, SCREEN_H, step):
            row = yy * SCREEN_W * 3
            inside_row = y <= yy < y + h
            for xx in range(0, SCREEN_W, step):
                if inside_row and x <= xx < x + w:
                    continue
                i = row + xx * 3
                if is_pattern(data[i], data[i + 1], data[i + 2]) and not self.skipped(xx, yy):
                    count += 1
        return count

    def skipped(self, x: int, y: int) -> bool:
        return any(sx <= x < sx + sw and sy <= y < sy + sh for sx, sy, sw, sh in self.skip)


def mpv_processes(mpv_home: Path):
    """(pid, state) of every mpv started by this case's Orbe (they inherit its MPV_HOME)."""
    found = []
    marker = f"MPV_HOME={mpv_home}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
            with open(f"/proc/{entry}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0].decode()
        except OSError:
            continue
        if args and args[0].endswith(b"mpv") and marker in environment:
            found.append((int(entry), state))
    return found


def processes_showing(secret: str):
    """Every process whose command line or environment holds `secret`, as (pid, where)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        for where in ("cmdline", "environ"):
            try:
                with open(f"/proc/{entry}/{where}", "rb") as f:
                    if secret.encode() in f.read():
                        found.append((int(entry), where))
            except OSError:
                continue
    return found


def running(processes):
    return [p for p in processes if p[1] != "Z"]


class PlaybackEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="orbe-playback-"))
        make_hls(cls.tmp / "www")
        # The same stream at an Xtream-style address, with a user name and password in its path.
        (cls.tmp / "www" / "live" / XTREAM_USER).mkdir(parents=True)
        (cls.tmp / "www" / "live" / XTREAM_USER / XTREAM_PASSWORD).symlink_to(cls.tmp / "www")
        cls.server = LocalServer(cls.tmp / "www")

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def session(self, stream_url: str) -> Session:
        """A session whose registry names one local playlist holding `stream_url`; not started."""
        case = Path(tempfile.mkdtemp(prefix="case-", dir=self.tmp))
        mpv_home = case / "mpv"
        mpv_home.mkdir()
        self.mpv_home = mpv_home
        self.mpv_log = case / "mpv.log"
        (mpv_home / "mpv.conf").write_text(f"vo=gpu\ngpu-sw=yes\nao=null\nlog-file={self.mpv_log}\n",
                                           encoding="utf-8")
        playlist = case / "lista.m3u"
        playlist.write_text(f'#EXTM3U\n#EXTINF:-1 group-title="Testes",{NAME}\n{stream_url}\n', encoding="utf-8")
        s = Session(screen=f"{SCREEN_W}x{SCREEN_H}x24", env={"MPV_HOME": str(mpv_home), "ORBE_STATE_WIDGETS": "1"},
                    start=False)
        s.__enter__()
        self.addCleanup(s.close)
        s.registry_path().parent.mkdir(parents=True, exist_ok=True)
        s.registry_path().write_text(f"Teste|{playlist}\n", encoding="utf-8")
        return s

    def start_playing(self, s: Session):
        s.start()
        s.wait_state(lambda st: st["items"] == 1 and st["filtered"] == 1 and st["video_host"],
                     what="the playlist loaded and the video host created")
        s.key("Down")
        s.key("Return")
        return time.monotonic()

    def screen_rect(self, s: Session, host_rect):
        wx, wy, _, _ = s.geometry()
        x, y, w, h = host_rect
        return wx + x, wy + y, w, h

    def wait_pattern(self, s: Session, rect, name: str, timeout: float = 15) -> Shot:
        """The first screenshot whose pattern pixels fill a good part of `rect` (screen pixels) at
        the width the picture takes in it."""
        deadline = time.monotonic() + timeout
        while True:
            shot = Shot(s.screenshot(name), s.env, skip=icon_rects(s))
            count, box = shot.pattern()
            # Filled, and at the area's size: right after a resize mpv may still show the picture
            # at the old size for a frame or two.
            wide = box and box[2] - box[0] >= 0.9 * min(rect[2], rect[3] * 4 / 3)
            if box and wide and count * 4 > rect[2] * rect[3] * 0.25:
                return shot
            if time.monotonic() > deadline:
                raise HarnessError(f"no test pattern in {rect}: {count} pixels in {box}")
            time.sleep(0.3)

    def assert_pattern_within(self, shot: Shot, rect):
        x, y, w, h = rect
        count, box = shot.pattern()
        self.assertIsNotNone(box)
        bx0, by0, bx1, by1 = box
        self.assertTrue(x <= bx0 and y <= by0 and bx1 <= x + w and by1 <= y + h,
                        f"pattern at {box}, central area {rect}")
        # mpv fits the 4:3 picture into the area; the pattern spans (nearly) the picture's width.
        self.assertGreaterEqual(bx1 - bx0, 0.9 * min(w, h * 4 / 3), f"pattern at {box} in {rect}")
        self.assertEqual(shot.pattern_outside(rect), 0, f"pattern pixels outside {rect}")

    def first_frame_seconds(self):
        """When mpv showed its first frame, in seconds after its start, from its log."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.mpv_log.exists():
                for line in self.mpv_log.read_text(encoding="utf-8", errors="replace").splitlines():
                    m = re.match(r"\[\s*([0-9.]+)\].*first video frame after restart shown", line)
                    if m:
                        return float(m.group(1))
            time.sleep(0.1)
        return None

    def test_plays_inside_the_central_area_and_follows_it(self):
        stream = self.server.url(f"live/{XTREAM_USER}/{XTREAM_PASSWORD}/index.m3u8")
        s = self.session(stream)
        launched = self.start_playing(s)

        st = s.wait_state(lambda st: st["player"], what="the player started")
        self.assertEqual(st["status"], f"Conectando ao canal '{NAME}' (Tentativa 1 de 3)...")
        self.assertFalse(st["video_shown"])
        st = s.wait_state(lambda st: st["video_shown"], timeout=15, what="the video shown")
        shown = time.monotonic()
        self.assertEqual(st["status"], f"▶ Reproduzindo: {NAME}")
        self.assertEqual(st["attempt"], 1)
        # Every state before the reveal was the connecting one: the video never showed earlier.
        states = s.states()
        first_shown = next(i for i, x in enumerate(states) if x["video_shown"])
        self.assertTrue(all(x["status"].startswith("Conectando") for x in states[:first_shown] if x["player"]))
        self.assertEqual(len(running(mpv_processes(self.mpv_home))), 1)
        # While it plays, no process shows the password (or the address) to other local users.
        self.assertEqual(processes_showing(XTREAM_PASSWORD), [])
        self.assertEqual(processes_showing(stream), [])

        rect = self.screen_rect(s, st["host_rect"])
        # The central area of a 1120 x 680 window: right of the 390-point panel, inside the margins.
        self.assertEqual(st["host_rect"][0], 398)
        shot = self.wait_pattern(s, rect, "playback-windowed")
        visible = time.monotonic()
        self.assert_pattern_within(shot, rect)

        first_frame = self.first_frame_seconds()
        print(f"\n[timing] launch -> mpv first frame {first_frame:.2f} s (mpv log); launch -> video shown "
              f"{shown - launched:.2f} s; launch -> pattern seen on screen {visible - launched:.2f} s", flush=True)

        # F11 with the pointer over the video: the key reaches Orbe, not mpv.
        x, y, w, h = st["host_rect"]
        s.move(x + w // 2, y + h // 2)
        s.key("F11")
        st = s.wait_state(lambda st: st["full_screen_window"] and st["host_rect"] == [8, 8, SCREEN_W - 16, SCREEN_H - 16],
                          what="full screen with the video over the whole central area")
        rect = self.screen_rect(s, st["host_rect"])
        self.assert_pattern_within(self.wait_pattern(s, rect, "playback-full-screen"), rect)

        # Escape leaves full screen, again with the pointer over the video.
        s.move(SCREEN_W // 2, SCREEN_H // 2)
        s.key("Escape")
        st = s.wait_state(lambda st: not st["full_screen_window"] and st["window"] == [1120, 680],
                          what="windowed again")
        st = s.wait_state(lambda st: st["host_rect"][2] == 1120 - 398 - 8, what="video back in the window's area")

        # A larger window: the central area grows, and the video with it.
        s.xdotool("windowsize", s.window, "1400", "900")
        st = s.wait_state(lambda st: st["window"] == [1400, 900] and st["host_rect"][2] == 1400 - 398 - 8
                          and st["host_rect"][3] > 680 - 100, what="video in the larger area")
        rect = self.screen_rect(s, st["host_rect"])
        self.assert_pattern_within(self.wait_pattern(s, rect, "playback-resized"), rect)
        self.assertTrue(st["video_shown"])

        # Closing the window during playback ends mpv; nothing is left running.
        self.assertEqual(len(running(mpv_processes(self.mpv_home))), 1)
        self.assertEqual(s.close_window_and_wait(), 0)
        deadline = time.monotonic() + 10
        while running(mpv_processes(self.mpv_home)) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(running(mpv_processes(self.mpv_home)), [], "mpv still running after the window closed")

    def test_full_screen_panel_follows_the_pointer_over_the_video(self):
        stream = self.server.url("index.m3u8")
        s = self.session(stream)
        self.start_playing(s)
        st = s.wait_state(lambda st: st["video_shown"], timeout=15, what="the video shown")
        x, y, w, h = st["host_rect"]
        s.move(x + w // 2, y + h // 2)
        s.key("F11")
        st = s.wait_state(lambda st: st["full_screen_window"] and st["host_rect"] == [8, 8, SCREEN_W - 16, SCREEN_H - 16],
                          what="full screen with the video over the whole window")
        self.assertFalse(st["panel_shown"])

        # The left edge, over the video (the margin ends at 8): the panel comes, the video moves right.
        s.move(20, SCREEN_H // 2)
        st = s.wait_state(lambda st: st["panel_shown"] and st["host_rect"][0] == 398, timeout=5,
                          what="the panel revealed at the left edge over the video")
        rect = self.screen_rect(s, st["host_rect"])
        self.assert_pattern_within(self.wait_pattern(s, rect, "playback-full-screen-panel"), rect)

        # Beyond the reach limit, over the video, without moving any more: hidden after the delay.
        s.move(800, SCREEN_H // 2)
        moved = time.monotonic()
        st = s.wait_state(lambda st: not st["panel_shown"], timeout=5, what="the panel hidden over the video")
        self.assertGreater(time.monotonic() - moved, 1.2)
        self.assertEqual(st["host_rect"], [8, 8, SCREEN_W - 16, SCREEN_H - 16])

        # What the low-rate look at the pointer costs while the video is watched and nothing moves.
        with open(f"/proc/{s.app.pid}/stat", "rb") as f:
            before = f.read().rsplit(b")", 1)[1].split()
        start = time.monotonic()
        time.sleep(5)
        with open(f"/proc/{s.app.pid}/stat", "rb") as f:
            after = f.read().rsplit(b")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        cpu = (int(after[11]) + int(after[12]) - int(before[11]) - int(before[12])) / ticks
        print(f"\n[measure] full screen, video shown, pointer still: Orbe used {100 * cpu / (time.monotonic() - start):.1f} % "
              f"of one core over 5 s", flush=True)

    def test_a_dead_link_is_tried_three_times_then_reported(self):
        stream = f"http://127.0.0.1:{free_port()}/nada.m3u8"
        s = self.session(stream)
        self.start_playing(s)
        st = s.wait_state(lambda st: st["player_error"] is not None, timeout=60, what="the failure")
        self.assertEqual(st["player_error"], f"Não foi possível conectar ao canal '{NAME}'.\n\nFalha após 3 "
                                             "tentativas.\nO link expirou ou o servidor está offline.")
        self.assertEqual(st["status"], f"❌ Erro: Falha de conexão em '{NAME}' após 3 tentativas.")
        self.assertFalse(st["player"])
        self.assertFalse(st["video_shown"])
        statuses = [x["status"] for x in s.states()]
        for attempt in (1, 2, 3):
            self.assertIn(f"Conectando ao canal '{NAME}' (Tentativa {attempt} de 3)...", statuses)
        self.assertEqual(running(mpv_processes(self.mpv_home)), [])


if __name__ == "__main__":
    unittest.main()
