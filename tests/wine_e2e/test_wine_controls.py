"""orbe.exe under Wine with a stand-in mpv.exe of ours (the playback tests' stand-in player) that
serves the named pipe it is given as mpv does and records every line it receives: the real Orbe
sends each player key's commands through the pipe, and the next entry's player starts with the
chosen volume and mute and a pipe of its own.

Runs with the Wine prefix and server that tools/windows.sh sets up (WINEPREFIX, wineserver -p)."""

import json
import os
import pwd
import shutil
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import HarnessError, Session  # noqa: E402

EXE = os.environ.get("ORBE_EXE", "")
STAND_IN = os.environ.get("ORBE_STAND_IN_PLAYER", "")
PREFIX = Path(os.environ.get("WINEPREFIX", str(Path.home() / ".wine")))
FILM = "Filme Dublado"


def windows_path(path: Path) -> str:
    return "Z:" + str(path.resolve()).replace("/", "\\")


def user_folder() -> Path:
    user = os.environ.get("USER") or pwd.getpwuid(os.getuid()).pw_name
    return PREFIX / "drive_c" / "users" / user / "AppData"


def without_request_id(line: str) -> str:
    message = json.loads(line)
    message.pop("request_id", None)
    return json.dumps(message, ensure_ascii=False, separators=(",", ":"))


def command(*args) -> str:
    return json.dumps({"command": list(args)}, ensure_ascii=False, separators=(",", ":"))


@unittest.skipUnless(EXE and Path(EXE).exists() and STAND_IN and Path(STAND_IN).exists(),
                     "orbe.exe or the stand-in player not built")
class WineControlsTest(unittest.TestCase):
    def setUp(self):
        self.registry = user_folder() / "Roaming" / "orbe-app" / "playlists.txt"
        self.registry.parent.mkdir(parents=True, exist_ok=True)
        self.saved = self.registry.read_bytes() if self.registry.exists() else None
        self.bin = user_folder() / "Local" / "Orbe" / "bin"
        self.assertFalse(self.bin.exists(), f"{self.bin} is not the test's to use")
        self.bin.mkdir(parents=True)
        shutil.copy(STAND_IN, self.bin / "mpv.exe")
        (self.bin / "stand-in.txt").write_text("forever\n", encoding="utf-8")

    def tearDown(self):
        if self.saved is None:
            self.registry.unlink(missing_ok=True)
        else:
            self.registry.write_bytes(self.saved)
        shutil.rmtree(user_folder() / "Local" / "Orbe", ignore_errors=True)

    def launches(self):
        """{pid: arguments} of every stand-in started so far."""
        found = {}
        for f in (self.bin / "launches").glob("*.args"):
            found[f.stem] = [a for a in f.read_bytes().decode("utf-8").split("\0") if a]
        return found

    def received(self, pid):
        f = self.bin / "ipc" / f"{pid}.lines"
        if not f.exists():
            return []
        return [without_request_id(x) for x in f.read_text(encoding="utf-8").splitlines() if x]

    def wait_received(self, pid, count, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = self.received(pid)
            if len(lines) >= count:
                return lines
            time.sleep(0.1)
        raise HarnessError(f"the stand-in received only {self.received(pid)}")

    def test_each_key_reaches_the_player_through_its_pipe(self):
        session = Session(screen="1280x800x24", start=False, command=["timeout", "240", "wine", EXE],
                          env={"WINEDEBUG": "-all"}, state_file=windows_path)
        with session as s:
            playlist = s.tmp / "lista.m3u"
            playlist.write_text("#EXTM3U\n"
                                f'#EXTINF:-1 group-title="Filmes | Testes",{FILM}\nhttp://127.0.0.1:9/filme.mkv\n'
                                '#EXTINF:-1 group-title="Filmes | Testes",Outro Filme\nhttp://127.0.0.1:9/outro.mkv\n',
                                encoding="utf-8")
            self.registry.write_text(f"Lista Teste|{windows_path(playlist)}\n", encoding="utf-8")
            s.start()
            s.wait_state(lambda st: st["items"] == 2 and st["video_host"], timeout=60, what="list loaded")
            s.key("Down")
            s.key("Return")
            s.wait_state(lambda st: st["video_shown"], timeout=60, what="the stand-in connected")
            st = s.wait_state(lambda st: (st.get("controls") or {}).get("audio_tracks") == 2, timeout=60,
                              what="the stand-in's state through the pipe")
            self.assertEqual(st["controls"]["volume"], 100)
            (pid, args), = self.launches().items()
            pipe = next(a for a in args if a.startswith("--input-ipc-server="))
            self.assertRegex(pipe, r"^--input-ipc-server=\\\\\.\\pipe\\orbe-mpv-\d+-1$")
            observed = [command("observe_property", i + 1, name)
                        for i, name in enumerate(["pause", "volume", "mute", "seekable", "track-list"])]
            self.assertEqual(self.wait_received(pid, 5)[:5], observed)

            keys = [
                ("space", [command("set_property", "pause", True), command("show-text", "⏸ Pausado")],
                 "⏸ Pausado"),
                ("0", [command("set_property", "volume", 105), command("show-text", "Volume 105%")], "Volume 105%"),
                ("0", [command("set_property", "volume", 110), command("show-text", "Volume 110%")], "Volume 110%"),
                ("9", [command("set_property", "volume", 105), command("show-text", "Volume 105%")], "Volume 105%"),
                ("ctrl+m", [command("set_property", "mute", True), command("show-text", "Mudo")], "Mudo"),
                ("a", [command("set_property", "aid", 2), command("show-text", "Áudio: Inglês – Comentários (2/2)")],
                 "Áudio: Inglês – Comentários (2/2)"),
                ("l", [command("set_property", "sid", 1), command("show-text", "Legendas: Português (1/1)")],
                 "Legendas: Português (1/1)"),
                ("l", [command("set_property", "sid", "no"), command("show-text", "Legendas: desligadas")],
                 "Legendas: desligadas"),
                ("Right", [json.dumps({"command": {"name": "seek", "target": 10, "flags": "relative",
                                                   "_flags": ["osd-msg-bar"]}}, separators=(",", ":"))],
                 "⏩ +10 s"),
                ("Left", [json.dumps({"command": {"name": "seek", "target": -10, "flags": "relative",
                                                  "_flags": ["osd-msg-bar"]}}, separators=(",", ":"))],
                 "⏪ −10 s"),
            ]
            expected = list(observed)
            for key, lines, message in keys:
                s.key(key)
                expected += lines
                self.assertEqual(self.wait_received(pid, len(expected)), expected, f"after {key}")
                s.wait_state(lambda st: st["status"] == f"▶ Reproduzindo: {FILM} — {message}",
                             what=f"the status after {key}")

            # The next entry: a pipe of its own, the chosen volume and mute on its command line.
            s.key("Down")
            s.key("Return")
            deadline = time.monotonic() + 30
            while len(self.launches()) < 2 and time.monotonic() < deadline:
                time.sleep(0.1)
            second = [a for p, a in self.launches().items() if p != pid]
            self.assertEqual(len(second), 1)
            self.assertEqual(second[0][-3:][1:], ["--volume=105", "--mute=yes"])
            self.assertRegex(second[0][-3], r"^--input-ipc-server=\\\\\.\\pipe\\orbe-mpv-\d+-2$")
            st = s.wait_state(lambda st: st["playing_item"] == 1 and (st.get("controls") or {}).get("mute") is True,
                              timeout=60, what="the second player's state through its pipe")
            self.assertEqual(st["controls"]["volume"], 105)
            self.assertEqual(s.close_window_and_wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
