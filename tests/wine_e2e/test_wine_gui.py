"""orbe.exe under Wine: the window with a registered list loaded, F11 and Escape, and the native
file dialog of the add window opened and cancelled.

Runs with the Wine prefix and server that tools/windows.sh sets up (WINEPREFIX, wineserver -p)."""

import os
import pwd
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import HarnessError, Session  # noqa: E402

EXE = os.environ.get("ORBE_EXE", "")
PREFIX = Path(os.environ.get("WINEPREFIX", str(Path.home() / ".wine")))


def windows_path(path: Path) -> str:
    """Wine maps the Unix root to drive Z:."""
    return "Z:" + str(path.resolve()).replace("/", "\\")


def roaming_folder() -> Path:
    user = os.environ.get("USER") or pwd.getpwuid(os.getuid()).pw_name
    return PREFIX / "drive_c" / "users" / user / "AppData" / "Roaming"


@unittest.skipUnless(EXE and Path(EXE).exists(), "orbe.exe not built")
class WineGuiSmokeTest(unittest.TestCase):
    def setUp(self):
        self.registry_dir = roaming_folder() / "orbe-app"
        self.registry_dir.mkdir(parents=True, exist_ok=True)
        self.registry = self.registry_dir / "playlists.txt"
        self.saved = self.registry.read_bytes() if self.registry.exists() else None

    def tearDown(self):
        if self.saved is None:
            self.registry.unlink(missing_ok=True)
        else:
            self.registry.write_bytes(self.saved)

    def test_window_list_full_screen_and_file_dialog(self):
        session = Session(screen="1280x800x24", start=False, command=["timeout", "240", "wine", EXE],
                          env={"WINEDEBUG": "-all", "ORBE_STATE_WIDGETS": "1"}, state_file=windows_path)
        with session as s:
            playlist = s.tmp / "lista.m3u"
            playlist.write_text("#EXTM3U\n"
                                "#EXTINF:-1 group-title=\"Canais | Notícias\",Canal Um\nhttp://127.0.0.1:9/um.ts\n"
                                "#EXTINF:-1 group-title=\"Filmes | Ação\",O Filme\nhttp://127.0.0.1:9/filme.mp4\n"
                                "#EXTINF:-1,Canal Três\nhttp://127.0.0.1:9/tres.ts\n", encoding="utf-8")
            self.registry.write_text(f"Lista Teste|{windows_path(playlist)}\n", encoding="utf-8")
            s.start()
            state = s.wait_state(lambda st: st["status"].startswith("Carregados"), timeout=60, what="list loaded")
            self.assertRegex(state["status"], r"^Carregados 3 itens em \d+ ms \(lista\.m3u\)$")
            self.assertEqual(s.title(), "Orbe")
            s.wait_state(lambda st: st["window"] == [1120, 680], what="window at 1120x680")
            time.sleep(0.5)
            s.screenshot("wine-main-window")

            s.key("F11")
            s.wait_state(lambda st: st["full_screen"] and st["full_screen_window"], what="full screen")
            s.key("Escape")
            s.wait_state(lambda st: not st["full_screen"] and not st["full_screen_window"], what="windowed")

            s.click_label("➕ Adicionar Lista")
            s.wait_state(lambda st: st["show_add_window"], what="add window")
            before = set(s.xdotool("search", "--onlyvisible", "--name", ".").split())
            s.click_label("📂 Escolher Arquivo do Disco...")
            dialog = None
            deadline = time.monotonic() + 60
            while dialog is None and time.monotonic() < deadline:
                try:
                    now = set(s.xdotool("search", "--onlyvisible", "--name", ".").split())
                except HarnessError:
                    now = set()
                new = [w for w in now - before if s.xdotool("getwindowname", w).strip() not in ("", "Orbe")]
                if new:
                    dialog = new[0]
                else:
                    time.sleep(0.3)
            self.assertIsNotNone(dialog, "the file dialog did not open")
            time.sleep(1.0)
            s.screenshot("wine-file-dialog")
            s.xdotool("windowfocus", "--sync", dialog)
            s.xdotool("key", "Escape")
            # The frame goes on once the dialog is gone; nothing was chosen.
            s.wait_state(lambda st: st["show_add_window"] and any(w[0] == "💾 Adicionar Lista Local"
                                                                  for w in st.get("widgets", [])),
                         timeout=30, what="add window back after the dialog")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                remaining = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=s.env,
                                           stdout=subprocess.PIPE, text=True).stdout.split()
                if dialog not in remaining:
                    break
                time.sleep(0.2)
            self.assertNotIn(dialog, remaining, "the file dialog stayed open")
            self.assertEqual(s.close_window_and_wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
