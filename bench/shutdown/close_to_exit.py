#!/usr/bin/env python3
"""How long the program lives on after its window is asked to close (WM_DELETE_WINDOW, as a window
manager's close button sends it), under a private Xvfb: idle, while mpv plays a stream that never
answers, and while a download stalls in curl.

    python3 bench/shutdown/close_to_exit.py [--rounds N] [--wine path/to/orbe.exe] [build/orbe]

With --wine the Windows build runs under Wine (WINEPREFIX as tools/windows.sh sets it up); only
the idle case is measured there (no mpv, no curl under Wine)."""

import argparse
import statistics
import sys
import tempfile
import time
from pathlib import Path

here = Path(__file__).resolve()
sys.path.insert(0, str(here.parents[2] / "tests" / "e2e"))
sys.path.insert(0, str(here.parents[2] / "tests" / "wine_e2e"))
import harness  # noqa: E402


def close_and_time(s):
    start = time.monotonic()
    harness.request_close(s.display, s.window)
    code = s.app.wait(timeout=30)
    return time.monotonic() - start, code


def idle(binary, command, state_file):
    s = harness.Session(start=False, binary=binary, command=command, state_file=state_file,
                        env={"WINEDEBUG": "-all"})
    s.__enter__()
    try:
        s.start()
        s.wait_state(lambda st: "window" in st, what="first frame", timeout=120)
        time.sleep(0.5)
        return close_and_time(s)
    finally:
        s.close()


def playing(binary, server):
    s = harness.Session(start=False, binary=binary)
    s.__enter__()
    try:
        playlist = Path(tempfile.mkdtemp(dir=s.tmp)) / "lista.m3u"
        playlist.write_text(f'#EXTM3U\n#EXTINF:-1 group-title="Testes",Canal\n{server.url("x.m3u8")}\n',
                            encoding="utf-8")
        s.registry_path().parent.mkdir(parents=True, exist_ok=True)
        s.registry_path().write_text(f"Teste|{playlist}\n", encoding="utf-8")
        s.start()
        s.wait_state(lambda st: st["items"] == 1 and st["video_host"], what="list loaded")
        s.key("Down")
        s.key("Return")
        s.wait_state(lambda st: st["player"], what="mpv started")
        time.sleep(0.5)
        return close_and_time(s)
    finally:
        s.close()


def downloading(binary, server):
    from test_views import click_label, fill_web_list  # noqa: E402
    s = harness.Session(start=False, binary=binary, env={"ORBE_STATE_WIDGETS": "1"})
    s.__enter__()
    try:
        s.start()
        s.wait_state(lambda st: st["window"] == [1120, 680], what="first frame")
        before = len(server.connections)
        fill_web_list(s, "Parada", server.url("lista.m3u"))
        click_label(s, "💾 Validar e Salvar URL")
        deadline = time.monotonic() + 30
        while len(server.connections) == before and time.monotonic() < deadline:
            time.sleep(0.05)
        return close_and_time(s)
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=str(here.parents[2] / "build" / "orbe"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--wine", help="orbe.exe to run under Wine instead")
    args = parser.parse_args()
    cases = {}
    if args.wine:
        from test_wine_gui import windows_path  # noqa: E402
        cases["idle (Wine)"] = lambda: idle(None, ["wine", args.wine], windows_path)
    else:
        server = harness.SilentServer()
        cases["idle"] = lambda: idle(args.binary, None, None)
        cases["mpv connecting"] = lambda: playing(args.binary, server)
        cases["download stalled in curl"] = lambda: downloading(args.binary, server)
    for name, run in cases.items():
        times = []
        for _ in range(args.rounds):
            seconds, code = run()
            if code != 0:
                print(f"{name}: exit status {code}", file=sys.stderr)
            times.append(seconds)
        print(f"{name:28s} median {statistics.median(times):.3f} s  max {max(times):.3f} s  ({args.rounds} rounds)")


if __name__ == "__main__":
    main()
