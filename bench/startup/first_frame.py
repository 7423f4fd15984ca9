#!/usr/bin/env python3
"""Start-up and keystrokes in the real window, read through the state file as the e2e tests do.

  bench/startup/first_frame.py LIST.m3u [--binary build/orbe] [--against OLD/orbe] [--repeat 5]

For each binary (interleaved run by run): the time from starting the process with LIST registered
to its first state line (written after the first frame, with the list loaded), then, in the
largest tab, each keystroke of the typing table ("s", "a", then "se", "seg", "segre", "ç", "é",
"xyz" typed over an emptied field, and the erase of a selected "seg" by one BackSpace) from the
xdotool call to the state line of the frame that shows it. Key times include xdotool's own start (printed as "xdotool"). Best / median.
"""

from __future__ import annotations

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
import harness  # noqa: E402

QUERIES = ["s", "a", "se", "seg", "segre", "ç", "é", "xyz", ""]


def last_state(s):
    try:
        lines = s.state_file.read_bytes().splitlines()
    except FileNotFoundError:
        return None
    for line in reversed(lines):
        try:
            return json.loads(line)
        except ValueError:
            continue
    return None


def wait(s, predicate, timeout=60):
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        st = last_state(s)
        if st is not None and predicate(st):
            return time.perf_counter()
        time.sleep(0.0005)
    raise harness.HarnessError(f"timed out; last state search: {(last_state(s) or {}).get('search')!r}")


def xdotool_ms(s):
    t = time.perf_counter()
    subprocess.run(["xdotool", "getactivewindow"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - t) * 1000


def one_run(binary: str, playlist: str) -> dict:
    out = {}
    with harness.Session(start=False, binary=binary, env={"ORBE_STATE_WIDGETS": "1"}) as s:
        s.registry_path().parent.mkdir(parents=True, exist_ok=True)
        s.registry_path().write_text(f"Lista|{playlist}\n", encoding="utf-8")
        t = time.perf_counter()
        s.app_log = open(s.tmp / "orbe.log", "wb")
        s.app = subprocess.Popen([binary], env=s.env, stdin=subprocess.DEVNULL, stdout=s.app_log,
                                 stderr=subprocess.STDOUT, cwd=str(s.tmp))
        out["first_frame"] = (wait(s, lambda st: True) - t) * 1000
        wait(s, lambda st: st["items"] > 0)
        s.wait_window()
        s.focus()
        # The largest tab of the generated lists is the films' one.
        st = s.wait_state(lambda st: any(w[0].startswith("🎬 Filmes (") for w in st.get("widgets", [])))
        label = next(w[0] for w in st["widgets"] if w[0].startswith("🎬 Filmes ("))
        before = st["filtered"]
        s.click_label(label)
        s.wait_state(lambda st: st["filtered"] != before)
        s.key("ctrl+f")
        wait(s, lambda st: st.get("text_input"))
        out["xdotool"] = xdotool_ms(s)
        previous = ""
        for q in QUERIES:
            if q == "" or q == "s" or q == "a":
                keys = ["ctrl+a", "BackSpace"] if previous else []
                for k in keys:
                    s.key(k)
                wait(s, lambda st: st["search"] == "")
                previous = ""
            if q == "":
                s.type("seg", delay_ms=1)
                wait(s, lambda st: st["search"] == "seg")
                s.key("ctrl+a")  # selected first: one key is timed, as for the characters
                time.sleep(0.2)
                t = time.perf_counter()
                s.xdotool("key", "--delay", "1", "BackSpace")
                out["erase"] = (wait(s, lambda st: st["search"] == "") - t) * 1000
                continue
            # All but the last character typed first; the last one is timed.
            if not q.startswith(previous) or previous == q:
                s.key("ctrl+a", "BackSpace")
                wait(s, lambda st: st["search"] == "")
                previous = ""
            if q[:-1] != previous:
                s.type(q[len(previous):-1], delay_ms=1)
                wait(s, lambda st, w=q[:-1]: st["search"] == w)
            time.sleep(0.2)
            for _ in range(3):  # a key lost by the X server (rare under load) is typed again
                t = time.perf_counter()
                s.xdotool("type", "--delay", "1", q[-1])
                try:
                    out[q] = (wait(s, lambda st, w=q: st["search"] == w, timeout=3) - t) * 1000
                    break
                except harness.HarnessError:
                    pass
            previous = q
    return out


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("playlist")
    ap.add_argument("--binary", default=str(REPO / "build" / "orbe"))
    ap.add_argument("--against")
    ap.add_argument("--repeat", type=int, default=5)
    a = ap.parse_args()
    builds = {"depois": a.binary}
    if a.against:
        builds = {"antes": a.against, **builds}
    subprocess.run(["cat", a.playlist], stdout=subprocess.DEVNULL, check=True)
    runs = {name: [] for name in builds}
    for _ in range(a.repeat):
        for name, binary in builds.items():
            runs[name].append(one_run(binary, a.playlist))
    keys = ["first_frame", "xdotool", *[q for q in QUERIES if q], "erase"]
    print(f"{'build':>7} " + " ".join(f"{k:>13}" for k in keys))
    for name, rs in runs.items():
        cells = []
        for k in keys:
            v = [r[k] for r in rs if k in r]
            cells.append(f"{min(v):>6.0f}/{statistics.median(v):<6.0f}" if v else f"{'—':>13}")
        print(f"{name:>7} " + " ".join(cells))
    print("\n(ms, best / median; keys from the xdotool call to the state line of the frame that shows them)")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
