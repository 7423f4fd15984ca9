"""The main window: size, title, first status, full screen and back."""

import unittest

from harness import Session


class MainWindowTest(unittest.TestCase):
    def test_opens_windowed_and_toggles_full_screen(self):
        with Session(screen="1600x1000x24") as s:
            self.assertEqual(s.title(), "Orbe")
            state = s.wait_state(lambda st: st["window"] == [1120, 680], what="window at 1120x680")
            self.assertEqual(state["status"], "Nenhuma lista selecionada.")
            x, y, w, h = s.geometry()
            self.assertEqual((w, h), (1120, 680))
            s.screenshot("window-first-start")

            s.key("F11")
            s.wait_state(lambda st: st["full_screen"] and st["full_screen_window"], what="full screen")
            s.wait_state(lambda st: st["window"] == [1600, 1000], what="window covering the screen")
            self.assertEqual(s.geometry()[2:], (1600, 1000))
            s.screenshot("window-full-screen")

            s.key("F11")
            s.wait_state(lambda st: not st["full_screen"] and st["window"] == [1120, 680], what="windowed again")
            self.assertEqual(s.geometry(), (x, y, w, h))

    def test_closing_the_window_ends_the_program(self):
        with Session() as s:
            s.wait_state(lambda st: st["window"] == [1120, 680], what="first frame")
            self.assertEqual(s.close_window_and_wait(), 0)


if __name__ == "__main__":
    unittest.main()
