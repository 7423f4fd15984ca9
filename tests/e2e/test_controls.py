"""The player keys on the real binary with the real mpv: a film made with ffmpeg (two audio
tracks and a subtitle track) and the local HLS stream, played from a registered local playlist.
Every value checked is what mpv itself reported through Orbe's IPC connection (the "controls" part
of the state line), never what Orbe meant to set."""

from __future__ import annotations

import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import LocalServer, Session
from test_playback import make_hls, mpv_processes, running

FILM = "Filme Dublado"
STREAM = "Padrão de Teste"


def make_film(folder: Path) -> Path:
    """Test pattern with two audio tracks (Portuguese; English titled "Comentários") and a
    Portuguese subtitle track, in Matroska."""
    folder.mkdir(parents=True, exist_ok=True)
    srt = folder / "legenda.srt"
    srt.write_text("1\n00:00:00,000 --> 00:01:00,000\nLegenda de teste\n", encoding="utf-8")
    film = folder / "filme.mkv"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                    "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000",
                    "-i", str(srt), "-t", "60",
                    "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt",
                    "-metadata:s:a:0", "language=por", "-metadata:s:a:1", "language=eng",
                    "-metadata:s:a:1", "title=Comentários", "-metadata:s:s:0", "language=por",
                    str(film)], check=True, timeout=120)
    return film


class PlayerKeysEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="orbe-controls-"))
        make_hls(cls.tmp / "www", seconds=30)
        cls.film = make_film(cls.tmp / "film")
        cls.server = LocalServer(cls.tmp / "www")

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def session(self) -> Session:
        case = Path(tempfile.mkdtemp(prefix="case-", dir=self.tmp))
        mpv_home = self.mpv_home = case / "mpv"
        mpv_home.mkdir()
        (mpv_home / "mpv.conf").write_text("vo=gpu\ngpu-sw=yes\nao=null\n", encoding="utf-8")
        self.stream = self.server.url("index.m3u8")
        playlist = case / "lista.m3u"
        playlist.write_text(f'#EXTM3U\n#EXTINF:-1 group-title="Filmes | Testes",{FILM}\n{self.film}\n'
                            f'#EXTINF:-1 group-title="Filmes | Testes",{STREAM}\n{self.stream}\n', encoding="utf-8")
        # A runtime folder of the test's own, closed to others as the user's is.
        runtime = case / "run"
        runtime.mkdir(mode=0o700)
        s = Session(env={"MPV_HOME": str(mpv_home), "XDG_RUNTIME_DIR": str(runtime), "ORBE_STATE_WIDGETS": "1"},
                    start=False)
        s.__enter__()
        self.addCleanup(s.close)
        self.runtime = runtime
        s.registry_path().parent.mkdir(parents=True, exist_ok=True)
        s.registry_path().write_text(f"Teste|{playlist}\n", encoding="utf-8")
        return s

    @staticmethod
    def controls(st):
        return st.get("controls") or {}

    def wait_controls(self, s, predicate, what, timeout=20):
        return s.wait_state(lambda st: predicate(self.controls(st)), timeout=timeout, what=what)

    def test_keys_reach_mpv_and_the_chosen_volume_carries_over(self):
        s = self.session()
        s.start()
        s.wait_state(lambda st: st["items"] == 2 and st["filtered"] == 2 and st["video_host"],
                     what="the playlist loaded and the video host created")
        s.key("Down")
        s.key("Return")
        launched = time.monotonic()
        st = self.wait_controls(s, lambda c: c.get("audio_tracks") == 2 and c.get("audio") == 1
                                and c.get("volume") == 100 and c.get("pause") is False,
                                "the film's state reported by mpv")
        reported = time.monotonic()
        self.assertEqual(self.controls(st)["subtitles"], 0)
        st = s.wait_state(lambda st: st["video_shown"] and st["playing_item"] == 0, timeout=20,
                          what="the film shown")
        self.assertEqual(st["status"], f"▶ Reproduzindo: {FILM}")

        # The control socket is in the private runtime folder, named for this process and attempt.
        sockets = list(self.runtime.glob("orbe-mpv-*-1.sock"))
        self.assertEqual(len(sockets), 1, list(self.runtime.iterdir()))

        pressed = time.monotonic()
        s.key("space")
        st = self.wait_controls(s, lambda c: c.get("pause") is True, "paused")
        print(f"\n[timing] Enter -> mpv's state through the IPC {reported - launched:.2f} s; "
              f"Space (xdotool) -> pause reported by mpv {time.monotonic() - pressed:.2f} s", flush=True)
        self.assertEqual(st["status"], f"▶ Reproduzindo: {FILM} — ⏸ Pausado")
        s.key("space")
        self.wait_controls(s, lambda c: c.get("pause") is False, "playing again")

        s.key("0")
        st = self.wait_controls(s, lambda c: c.get("volume") == 105, "volume 105")
        self.assertEqual(st["status"], f"▶ Reproduzindo: {FILM} — Volume 105%")

        s.key("ctrl+m")
        st = self.wait_controls(s, lambda c: c.get("mute") is True, "muted")
        self.assertEqual(st["status"], f"▶ Reproduzindo: {FILM} — Mudo")

        s.key("a")
        st = self.wait_controls(s, lambda c: c.get("audio") == 2, "the second audio track")
        self.assertEqual(st["status"], f"▶ Reproduzindo: {FILM} — Áudio: Inglês – Comentários (2/2)")

        s.key("l")
        st = self.wait_controls(s, lambda c: c.get("subtitles") == 1, "the subtitle track")
        self.assertEqual(st["status"], f"▶ Reproduzindo: {FILM} — Legendas: Português (1/1)")
        s.key("l")
        st = self.wait_controls(s, lambda c: c.get("subtitles") == 0, "subtitles off")
        self.assertEqual(st["status"], f"▶ Reproduzindo: {FILM} — Legendas: desligadas")

        # While the search field is being edited the same keys are text: nothing reaches mpv.
        before = s.state()
        s.key("ctrl+f")
        s.wait_state(lambda st: st.get("text_input"), what="the search field edited")
        s.type(" 0a")
        s.wait_state(lambda st: st["search"] == " 0a", what="the typed search")
        typed = [x for x in s.states() if x["search"]]
        self.assertTrue(typed)
        for x in typed:
            # A key that acted would have changed the status in the frame it was pressed.
            self.assertEqual(x["status"], before["status"])
        s.click_label("✕")  # clears the search and leaves the field
        s.wait_state(lambda st: st["search"] == "" and not st.get("text_input"), what="the search cleared")
        # Out of the field, "0" acts once more: from 105, so the typed "0" had done nothing.
        s.key("0")
        st = self.wait_controls(s, lambda c: c.get("volume") == 110, "volume 110")
        self.assertEqual(self.controls(st)["pause"], False)
        self.assertEqual(self.controls(st)["audio"], 2)

        # The next entry starts with the chosen volume and mute, on a connection of its own.
        s.key("Down")
        s.key("Return")
        st = s.wait_state(lambda st: st["playing_item"] == 1 and st["video_shown"], timeout=20,
                          what="the stream shown")
        st = self.wait_controls(s, lambda c: c.get("volume") is not None and c.get("mute") is not None,
                                "the stream's state reported by mpv")
        self.assertEqual(self.controls(st)["volume"], 110)
        self.assertEqual(self.controls(st)["mute"], True)
        self.assertEqual(st["status"], f"▶ Reproduzindo: {STREAM}")
        players = running(mpv_processes(self.mpv_home))
        self.assertEqual(len(players), 1)
        with open(f"/proc/{players[0][0]}/cmdline", "rb") as f:
            args = [a.decode() for a in f.read().split(b"\0") if a]
        self.assertIn("--volume=110", args)
        self.assertIn("--mute=yes", args)
        address = next(a for a in args if a.startswith("--input-ipc-server="))
        self.assertTrue(address.endswith("-2.sock"), address)
        self.assertFalse(list(self.runtime.glob("orbe-mpv-*-1.sock")), "the first player's socket was left behind")

        self.assertEqual(s.close_window_and_wait(), 0)


if __name__ == "__main__":
    unittest.main()
