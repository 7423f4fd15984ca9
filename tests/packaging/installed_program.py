"""The installed package, started the way the desktop's menu starts it.

Run by tools/deb.sh after `apt-get install ./build/orbe_VERSION_amd64.deb`: reads the command of
the installed menu entry, finds it on the system's PATH (it must be the packaged /usr/bin/orbe),
starts it under a private Xvfb with a private home and XDG folders (the end-to-end harness), waits
for its window and first state, checks that the window's class is the entry's StartupWMClass,
closes the window as a window manager would and expects the program to end cleanly. Exits non-zero, with the reason, when any of that fails."""

from __future__ import annotations

import configparser
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import HarnessError, Session  # noqa: E402

DESKTOP_ENTRY = Path("/usr/share/applications/orbe.desktop")
SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def fail(message: str) -> int:
    print(f"ERRO: {message}", file=sys.stderr)
    return 1


def main() -> int:
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    if not entry.read(DESKTOP_ENTRY, encoding="utf-8"):
        return fail(f"{DESKTOP_ENTRY} não foi instalado.")
    command = shlex.split(entry["Desktop Entry"]["Exec"])
    program = shutil.which(command[0], path=SYSTEM_PATH)
    if program is None:
        return fail(f"o comando '{command[0]}' da entrada do menu não está no PATH.")
    owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(program)], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    if not owner.stdout.startswith("orbe: "):
        return fail(f"{program} não pertence ao pacote orbe ({owner.stdout.strip() or 'sem dono'}).")

    try:
        with Session(command=[program, *command[1:]], binary=program) as s:
            title = s.title()
            if title != "Orbe":
                return fail(f"a janela se chama '{title}'.")
            # Docks and task bars put the window under the menu entry whose StartupWMClass is the
            # window's class.
            wm_class = subprocess.run(["xprop", "-id", s.window, "WM_CLASS"], env=s.env, stdout=subprocess.PIPE,
                                      text=True, timeout=20).stdout
            classes = re.findall(r'"([^"]*)"', wm_class)
            if not classes or classes[-1] != entry["Desktop Entry"].get("StartupWMClass"):
                return fail(f"a classe da janela ({wm_class.strip()}) não é a StartupWMClass da entrada do menu.")
            state = s.wait_state(lambda st: st.get("status") == "Nenhuma lista selecionada.",
                                 what="the first status line")
            code = s.close_window_and_wait()
            if code != 0:
                return fail(f"o programa instalado terminou com o código {code}.")
            print(f"==> {program} abriu a janela {state['window'][0]}x{state['window'][1]} e terminou ao fechá-la")
    except (HarnessError, subprocess.TimeoutExpired) as error:
        return fail(f"o programa instalado não abriu a janela: {error}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
