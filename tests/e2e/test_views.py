"""The views on the real binary: a web list added through the window (real curl against a local
HTTP server), search, play with Enter in real mpv, full screen with the panel at the left edge, and
a local file added through the real zenity dialog."""

from __future__ import annotations

import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import HarnessError, LocalServer, Session, SilentServer

CHANNELS = [("Canal Esportes", "Esportes"), ("Canal Notícias", "Notícias"), ("Canal Infantil", "Infantil"),
            ("Canal Música", "Música"), ("Canal Documentários", "Documentários"), ("Canal Culinária", "Culinária")]
MOVIES = [("O Resgate", "Filmes | Ação"), ("A Viagem", "Filmes | Drama"), ("Risos", "Filmes | Comédia")]
SERIES = [("A Casa S01E01", "Séries | Drama"), ("A Casa S01E02", "Séries | Drama")]


def playlist_text(video_url: str) -> str:
    lines = ["#EXTM3U"]
    for name, group in CHANNELS + MOVIES + SERIES:
        lines.append(f'#EXTINF:-1 tvg-id="" group-title="{group}",{name}')
        lines.append(video_url)
    return "\n".join(lines) + "\n"


def make_video(path: Path, seconds: int = 90):
    """A streamable MPEG-TS test picture, without sound."""
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size=640x360:rate=25", "-t", str(seconds), "-c:v", "mpeg2video", "-q:v", "6",
                    "-f", "mpegts", str(path)], check=True, timeout=120)


def widgets(s: Session) -> dict:
    return {w[0]: w[1:] for w in s.state().get("widgets", [])}


def wait_widget(s: Session, label: str, timeout: float = 15) -> tuple[int, int]:
    """Centre of the widget with this visible text, once the program has drawn it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = widgets(s).get(label)
        if found:
            x, y, w, h = found
            return x + w // 2, y + h // 2
        time.sleep(0.1)
    raise HarnessError(f"no widget '{label}' was drawn; drawn: {sorted(widgets(s))[:60]}")


def click_label(s: Session, label: str):
    x, y = wait_widget(s, label)
    s.click(x, y)


def type_into(s: Session, text: str):
    """Types once a text field has the keyboard (the window already has the focus)."""
    s.wait_state(lambda st: st.get("text_input"), what="a text field taking the keyboard")
    s.xdotool("type", "--delay", "30", text)


def fill_web_list(s: Session, name: str, address: str):
    """Opens the add window on its web page and types the list's name and address (not saved)."""
    click_label(s, "➕ Adicionar Lista")
    s.wait_state(lambda st: st["show_add_window"], what="add window open")
    click_label(s, "🌐 Apenas a URL Web")
    s.wait_state(lambda st: "URL da Playlist M3U / M3U8:" in widgets(s), what="web address fields")
    click_label(s, "Ex: Minha Lista M3U")
    type_into(s, name)
    s.wait_state(lambda st: st["add_name"] == name, what="name typed")
    click_label(s, "https://exemplo.com/lista.m3u8")
    type_into(s, address)
    s.wait_state(lambda st: st["m3u_url"] == address, what="address typed")


class ViewsEndToEnd(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="orbe-views-"))
        self.addCleanup(shutil.rmtree, self.tmp, True)
        mpv_home = self.tmp / "mpv"
        mpv_home.mkdir()
        # Under Xvfb mpv's default output would open a window of its own; these embed.
        (mpv_home / "mpv.conf").write_text("vo=x11\nao=null\n", encoding="utf-8")
        self.env = {"ORBE_STATE_WIDGETS": "1", "MPV_HOME": str(mpv_home)}

    def test_web_list_search_play_and_full_screen(self):
        served = self.tmp / "www"
        served.mkdir()
        make_video(served / "video.ts")
        server = LocalServer(served)
        self.addCleanup(server.close)
        (served / "lista.m3u").write_text(playlist_text(server.url("video.ts")), encoding="utf-8")
        address = server.url("lista.m3u")

        with Session(env=self.env) as s:
            s.wait_state(lambda st: st["window"] == [1120, 680], what="first frame")
            fill_web_list(s, "Lista de Teste", address)
            s.screenshot("views-add-window-web")
            click_label(s, "💾 Validar e Salvar URL")

            st = s.wait_state(lambda st: not st["show_add_window"] and st["items"] > 0, timeout=30,
                              what="web list downloaded and loaded")
            self.assertEqual(st["items"], len(CHANNELS) + len(MOVIES) + len(SERIES))
            self.assertTrue(st["status"].startswith("Carregados 11 itens em "), st["status"])
            registry = s.registry_path().read_text(encoding="utf-8")
            self.assertTrue(registry.startswith("Lista de Teste|"), registry)
            self.assertIn("web_", registry)
            wait_widget(s, "📺 Canais (6)")
            wait_widget(s, "1. Canal Esportes")
            s.screenshot("views-web-list-loaded")

            s.key("ctrl+f")
            type_into(s, "sica")
            st = s.wait_state(lambda st: st["search"] == "sica", what="search typed")
            self.assertEqual(st["filtered"], 1)
            wait_widget(s, "1. Canal Música")
            s.key("Down")
            s.wait_state(lambda st: st["selected_item"] == 3, what="arrow highlights the row")
            # Enter in the search field only ends the edit; the next one plays the highlighted row.
            s.key("Return")
            st = s.wait_state(lambda st: not st["text_input"], what="the search field left")
            self.assertFalse(st["player"])
            self.assertEqual(st["search"], "sica")
            s.key("Return")
            s.wait_state(lambda st: st["player"] and st["playing_item"] == 3, what="mpv started")
            wait_widget(s, "Conectando ao canal: Canal Música")
            st = s.wait_state(lambda st: st["video_shown"], timeout=20, what="video shown after 2 s")
            self.assertIsNone(st["player_error"])
            time.sleep(0.5)
            s.screenshot("views-playing")

            s.key("Escape")  # clears the search
            s.wait_state(lambda st: st["search"] == "" and st["filtered"] == 6, what="search cleared")
            s.move(700, 300)
            s.key("F11")
            s.wait_state(lambda st: st["full_screen"] and st["full_screen_window"] and not st["panel_shown"],
                         what="full screen with the panel hidden")
            # The video covers the window but for its margin of 8: mpv takes the pointer over it, so
            # the edge is touched in the margin.
            s.move(3, 400)
            s.wait_state(lambda st: st["panel_shown"], what="panel revealed at the left edge")
            wait_widget(s, "📺 Menu & Canais")
            time.sleep(0.5)
            s.screenshot("views-full-screen-panel")
            s.move(200, 400)  # over the panel: off the edge, which would show it again at once
            s.key("Escape")
            s.wait_state(lambda st: st["full_screen"] and not st["panel_shown"], what="first Escape hides the panel")
            s.key("Escape")
            st = s.wait_state(lambda st: not st["full_screen"] and st["window"] == [1120, 680],
                              what="second Escape leaves full screen")
            self.assertFalse(st["full_screen_window"])

    def test_closing_the_window_while_a_download_stalls_ends_the_program(self):
        server = SilentServer()  # curl, and the job's thread with it, stay inside the request
        self.addCleanup(server.close)
        with Session(env=self.env) as s:
            s.wait_state(lambda st: st["window"] == [1120, 680], what="first frame")
            fill_web_list(s, "Parada", server.url("lista.m3u"))
            click_label(s, "💾 Validar e Salvar URL")
            deadline = time.monotonic() + 30
            while not server.connections and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(server.connections, "curl never reached the server")
            # The job is stopped (its curl ended) and the program ends without waiting for the server.
            self.assertEqual(s.close_window_and_wait(), 0)
            self.assertFalse(s.registry_path().exists())

    def pick_in_dialog(self, s: Session, path: Path):
        """Opens the desktop's file dialog from the add window and picks `path` by typing it into
        the dialog's location field. A dialog that did not take the whole path (xdotool's keys
        can be lost on a busy machine) is cancelled and opened again."""
        for attempt in range(3):
            click_label(s, "📂 Escolher Arquivo do Disco...")
            dialog = s.xdotool("search", "--sync", "--onlyvisible", "--name", "^Escolher playlist$").split()[0]
            s.xdotool("windowfocus", "--sync", dialog)
            time.sleep(1.0)
            if attempt == 0:
                s.screenshot("views-file-dialog")
            s.xdotool("key", "ctrl+l")
            time.sleep(0.3)
            s.xdotool("type", "--delay", "40", str(path))
            time.sleep(0.5)
            s.xdotool("key", "Return")
            try:
                wait_widget(s, path.name, timeout=10)
                return
            except HarnessError:
                still_open = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Escolher playlist$"], env=s.env,
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
                for window in still_open:
                    s.xdotool("windowfocus", "--sync", window)
                    s.xdotool("key", "Escape")
                time.sleep(1.0)
                if attempt == 2:
                    raise

    def test_local_file_through_the_desktop_dialog(self):
        lists = self.tmp / "listas"
        lists.mkdir()
        chosen = lists / "Canais Abertos.m3u"
        chosen.write_text(playlist_text("http://127.0.0.1:9/video.ts"), encoding="utf-8")

        with Session(env=self.env) as s:
            s.wait_state(lambda st: st["window"] == [1120, 680], what="first frame")
            click_label(s, "➕ Adicionar Lista")
            s.wait_state(lambda st: st["show_add_window"], what="add window open")
            self.pick_in_dialog(s, chosen)
            s.screenshot("views-file-chosen")
            click_label(s, "💾 Adicionar Lista Local")
            st = s.wait_state(lambda st: not st["show_add_window"] and st["items"] == 11, what="local list added")
            self.assertTrue(st["status"].startswith("Carregados 11 itens em "), st["status"])
            registry = s.registry_path().read_text(encoding="utf-8")
            self.assertEqual(registry, f"Canais Abertos|{chosen}\n")
            wait_widget(s, "Canais Abertos")  # the combo's closed text
            s.screenshot("views-local-list-loaded")


if __name__ == "__main__":
    unittest.main()
