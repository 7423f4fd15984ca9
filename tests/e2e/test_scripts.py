"""Names in right-to-left scripts on the real binary: an Arabic list drawn in its own Xvfb, read
back from the screenshot by OCR (tesseract with its Arabic data reads correctly shaped text back
exactly, and a reversed or unjoined rendering as other letters), at 100 % and at 200 %."""

from __future__ import annotations

import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import HarnessError, Session

LIST_NAME = "قنوات عربية"
CHANNELS = [("beIN SPORTS 1 HD عربي", "AR | قنوات عربية"), ("قناة 12", "AR | قنوات عربية"),
            ("📺 عربي 2", "AR | قنوات عربية"), ("الجزيرة مباشر", "AR | أخبار"), ("MBC دراما", "AR | قنوات عربية"),
            ("سلام", "AR | قنوات عربية"), ("שלום", "IL | ערוצים"), ("Futebol ⚽ ao vivo", "Esportes")]
# Rows whose Arabic words OCR must read back, with those words as they are typed.
READ_BACK = {1: ["عربي"], 2: ["قناة"], 4: ["الجزيرة", "مباشر"], 5: ["دراما"], 6: ["سلام"]}
BIDI_MARKS = dict.fromkeys(map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"))


def widgets(s: Session) -> list:
    return s.state().get("widgets", [])


def ocr(png: Path, x: int, y: int, w: int, h: int, work: Path) -> str:
    """Arabic OCR of one rectangle of a screenshot, enlarged and inverted to dark on light."""
    crop = work / f"crop_{x}_{y}.png"
    subprocess.run(["convert", str(png), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray", "-negate",
                    "-resize", "400%", str(crop)], check=True, timeout=30)
    out = subprocess.run(["tesseract", str(crop), "-", "-l", "ara+eng", "--psm", "7"], capture_output=True, text=True, timeout=60,
                         check=True).stdout
    return out.translate(BIDI_MARKS)


class ArabicListTest(unittest.TestCase):
    def open_list(self, dpi: int) -> Session:
        case = Path(tempfile.mkdtemp(prefix="orbe-scripts-"))
        self.addCleanup(shutil.rmtree, case, True)
        playlist = case / "arabe.m3u"
        lines = ["#EXTM3U"]
        for i, (name, group) in enumerate(CHANNELS):
            lines += [f'#EXTINF:-1 group-title="{group}",{name}', f"http://127.0.0.1:9/{i}"]
        playlist.write_text("\n".join(lines) + "\n", encoding="utf-8")
        s = Session(start=False, env={"ORBE_STATE_WIDGETS": "1"})
        s.__enter__()
        self.addCleanup(s.close)
        # The X resource that sets the desktop's scale (GLFW reads it as the content scale).
        subprocess.run(["xrdb", "-nocpp", "-merge", "-"], input=f"Xft.dpi: {dpi}\n", text=True, env=s.env, check=True,
                       timeout=20)
        s.registry_path().parent.mkdir(parents=True, exist_ok=True)
        s.registry_path().write_text(f"{LIST_NAME}|{playlist}\n", encoding="utf-8")
        s.start()
        s.wait_state(lambda st: st["items"] == len(CHANNELS) and st["filtered"] == len(CHANNELS),
                     what="the Arabic list loaded")
        return s

    def rows(self, s: Session) -> dict[int, list]:
        found = {}
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and len(found) < len(READ_BACK):
            for w in widgets(s):
                number, dot, _ = w[0].partition(". ")
                if dot and number.isdigit() and int(number) in READ_BACK:
                    found[int(number)] = w
            time.sleep(0.1)
        return found

    def check_read_back(self, s: Session, shot: Path):
        rows = self.rows(s)
        self.assertEqual(sorted(rows), sorted(READ_BACK), "rows drawn")
        left, top = s.geometry()[:2]  # the screenshot is of the whole screen
        with tempfile.TemporaryDirectory() as work:
            for number, words in READ_BACK.items():
                _, x, y, w, h = rows[number]
                text = ocr(shot, left + x, top + y, w, h, Path(work))
                for word in words:
                    self.assertIn(word, text, f"row {number}: OCR read {text!r}")

    def test_arabic_names_read_back_at_100_and_200_percent(self):
        for dpi, name in ((96, "scripts_arabic_list_100"), (192, "scripts_arabic_list_200")):
            with self.subTest(scale=dpi / 96):
                s = self.open_list(dpi)
                time.sleep(0.5)  # the first frames with the list drawn
                shot = s.screenshot(name)
                self.check_read_back(s, shot)
                s.close()


if __name__ == "__main__":
    unittest.main()
