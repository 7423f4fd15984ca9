#!/usr/bin/env python3
"""Catalogue benchmark: our loader beside `wc -l` and two npm M3U parsers, on the same files.

  bench/catalogue/run.py [--build DIR] [--sizes 10000,100000,1000000] [--repeat 5] [--no-npm]
  bench/catalogue/run.py --against OLD_BUILD --files A.m3u,B.m3u [--build DIR] [--repeat 5]
  bench/catalogue/run.py --growth 10000,100000,1000000,2000000 [--build DIR]

Generates Xtream-style lists with the shared generator (seed 7) into a temporary folder, then
times on each file, best of --repeat runs:
  wc -l                      the whole process, as a floor for reading the file;
  orbe-catalog --summary     the whole process: load, categories, filter, JSON;
  bench_catalogue            in-process: load_playlist_file (first and best), resident memory
                             after the first load and its peak, and the filter rebuilds;
  @iptv/playlist@1.2.1 and iptv-playlist-parser@0.15.2, installed at exactly those versions with
                             npm into the temporary folder; their parse of the text (read first,
                             outside the timing). Skipped above 200k entries: they grow faster
                             than linearly and would take minutes.
With --against, two builds run side by side on given files, each run of one interleaved with
the other's (the machine's load then falls on both alike): the whole process beside wc -l, the
in-process load with its memory over the file size, and the typing table of searches, each as
best / median. With --growth, the load and its memory per entry from 10k to 2M entries.
Needs a build with the benchmarks (cmake --build DIR --target bench_catalogue orbe-catalog).
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
GENERATOR = os.path.join(os.path.dirname(REPO), "shared", "tools", "gen_playlist.py")
NPM_PACKAGES = ["@iptv/playlist@1.2.1", "iptv-playlist-parser@0.15.2"]
NPM_LIMIT = 200_000

NODE_TIMER = r"""
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
const require = createRequire(import.meta.url);
const [which, file, repeat] = process.argv.slice(2);
const text = readFileSync(file, 'utf8');
let parse;
if (which === 'iptv-playlist') parse = (await import('@iptv/playlist')).parseM3U;
else parse = require('iptv-playlist-parser').parse;
let best = Infinity, count = 0;
for (let i = 0; i < Number(repeat); i++) {
  const t = process.hrtime.bigint();
  const result = parse(text);
  best = Math.min(best, Number(process.hrtime.bigint() - t) / 1e6);
  count = (result.channels || result.items || []).length;
}
console.log(JSON.stringify({ms: best, items: count}));
"""


def wall_ms(cmd: list[str]) -> float:
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - t) * 1000


def best_wall(cmd: list[str], repeat: int) -> float:
    return min(wall_ms(cmd) for _ in range(repeat))


def best_median(values: list[float]) -> tuple[float, float]:
    return min(values), statistics.median(values)


def compare(a) -> int:
    """Two builds side by side on the same files, every run of each interleaved with the other's."""
    builds = {"antes": a.against, "depois": a.build}
    for d in builds.values():
        for binary in ("orbe-catalog", "bench_catalogue"):
            if not os.access(os.path.join(d, binary), os.X_OK):
                print(f"{os.path.join(d, binary)} não encontrado", file=sys.stderr)
                return 1
    files = a.files.split(",")
    for path in files:
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    runs = {(f, b, what): [] for f in files for b in [*builds, "wc"] for what in ("tool", "bench")}
    for _ in range(a.repeat):
        for path in files:
            runs[(path, "wc", "tool")].append(wall_ms(["wc", "-l", path]))
            for name, d in builds.items():
                runs[(path, name, "tool")].append(wall_ms([os.path.join(d, "orbe-catalog"), "--summary", path]))
                out = subprocess.run([os.path.join(d, "bench_catalogue"), path, "--repeat", "3"], capture_output=True,
                                     text=True, check=True)
                runs[(path, name, "bench")].append(json.loads(out.stdout))

    print(f"whole process, ms (best / median of {a.repeat} interleaved runs)")
    print(f"{'file':>22} {'MB':>6} {'wc -l':>13} {'antes':>13} {'depois':>13} {'antes/wc':>9} {'depois/wc':>9}")
    for path in files:
        wc = best_median(runs[(path, "wc", "tool")])
        cells = [best_median(runs[(path, n, "tool")]) for n in builds]
        print(f"{os.path.basename(path):>22} {os.path.getsize(path) / 1e6:>6.0f} {wc[0]:>6.0f}/{wc[1]:<6.0f} "
              + " ".join(f"{c[0]:>6.0f}/{c[1]:<6.0f}" for c in cells)
              + " " + " ".join(f"{c[1] / wc[1]:>8.2f}x" for c in cells))

    print("\nin-process load_playlist_file, ms (best / median), and memory over the file size")
    print(f"{'file':>22} {'build':>7} {'load':>13} {'RSS MB':>7} {'RSS/file':>8} {'peak MB':>8} {'peak/file':>9}")
    for path in files:
        size = os.path.getsize(path)
        for name in builds:
            b = runs[(path, name, "bench")]
            load = best_median([r["load_best_ms"] for r in b])
            rss = statistics.median(r["rss_after_load_kib"] for r in b) * 1024
            peak = statistics.median(r["peak_kib"] for r in b) * 1024
            print(f"{os.path.basename(path):>22} {name:>7} {load[0]:>6.0f}/{load[1]:<6.0f} {rss / 1e6:>7.0f} "
                  f"{rss / size:>8.2f} {peak / 1e6:>8.0f} {peak / size:>9.2f}")

    queries = ["s", "a", "se", "seg", "segre", "ç", "é", "xyz", ""]
    print("\nrebuild_filter on the largest tab, ms (best / median over the runs' medians); '' is the erase")
    print(f"{'file':>22} {'build':>7} {'1st key':>8} " + " ".join(f"{q or chr(39) * 2:>11}" for q in queries)
          + f" {'tab':>11} {'category':>11}")
    for path in files:
        for name in builds:
            b = runs[(path, name, "bench")]

            def cell(key_best, key_median, pick):
                values = [pick(r, key_best) for r in b if pick(r, key_best) is not None]
                medians = [pick(r, key_median) for r in b if pick(r, key_median) is not None]
                if not values:
                    return f"{'—':>11}"
                return f"{min(values):>5.2f}/{statistics.median(medians or values):<5.2f}"

            def search(r, key):
                q = r["searches"].get(key[0])
                return None if q is None else q.get(key[1], q["ms"])

            first = [r["first_keystroke_ms"] for r in b if "first_keystroke_ms" in r]
            print(f"{os.path.basename(path):>22} {name:>7} "
                  f"{(f'{statistics.median(first):.1f}' if first else '—'):>8} "
                  + " ".join(cell((q, "ms"), (q, "median_ms"), search) for q in queries) + " "
                  + cell("kind_switch_ms", "kind_switch_median_ms", lambda r, k: r.get(k)) + " "
                  + cell("category_switch_ms", "category_switch_median_ms", lambda r, k: r.get(k)))
    return 0


def growth(a) -> int:
    """The load from 10k to 2M entries: time and memory per entry stay flat."""
    work = tempfile.mkdtemp(prefix="orbe-bench-")
    try:
        print(f"{'N':>9} {'ms':>7} {'ms/100k':>8} {'RSS MB':>7} {'RSS/file':>8}")
        for n in (int(s) for s in a.growth.split(",")):
            path = os.path.join(work, f"gen_{n}.m3u")
            subprocess.run([sys.executable, a.generator, "--entries", str(n), "--seed", "7", "--out", path],
                           stdout=subprocess.DEVNULL, check=True)
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)
            r = json.loads(subprocess.run([os.path.join(a.build, "bench_catalogue"), path, "--repeat", str(a.repeat)],
                                          capture_output=True, text=True, check=True).stdout)
            size = os.path.getsize(path)
            rss = (r["rss_after_load_kib"] - r["rss_before_kib"]) * 1024
            print(f"{n:>9} {r['load_best_ms']:>7.1f} {r['load_best_ms'] / n * 1e5:>8.2f} {rss / 1e6:>7.1f} "
                  f"{rss / size:>8.2f}")
            os.remove(path)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n(in-process best load; RSS is what the load added to the process)")
    return 0


def install_npm(folder: str) -> bool:
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "package.json"), "w") as f:
        f.write('{"private": true, "type": "module"}\n')
    with open(os.path.join(folder, "timer.mjs"), "w") as f:
        f.write(NODE_TIMER)
    r = subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--silent", "--save-exact", *NPM_PACKAGES],
                       cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        print(f"npm install falhou: {r.stderr.strip()}", file=sys.stderr)
        return False
    return True


def time_npm(folder: str, which: str, file: str, repeat: int) -> float | None:
    r = subprocess.run(["node", os.path.join(folder, "timer.mjs"), which, file, str(repeat)], cwd=folder,
                       capture_output=True, text=True)
    if r.returncode != 0:
        print(f"{which}: {r.stderr.strip()[:300]}", file=sys.stderr)
        return None
    return json.loads(r.stdout)["ms"]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(REPO, "build"))
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--no-npm", action="store_true")
    ap.add_argument("--generator", default=GENERATOR)
    ap.add_argument("--against", help="a second build folder (the one before a change): both side by side")
    ap.add_argument("--files", help="with --against: playlist files to compare on, comma-separated")
    ap.add_argument("--growth", help="entry counts for the growth table, comma-separated (e.g. 10000,...,2000000)")
    a = ap.parse_args()
    if a.against:
        if not a.files:
            print("--against precisa de --files", file=sys.stderr)
            return 2
        return compare(a)
    if a.growth:
        return growth(a)

    tool = os.path.join(a.build, "orbe-catalog")
    bench = os.path.join(a.build, "bench_catalogue")
    for binary in (tool, bench):
        if not os.access(binary, os.X_OK):
            print(f"{binary} não encontrado: cmake --build {a.build} --target bench_catalogue orbe-catalog",
                  file=sys.stderr)
            return 1

    work = tempfile.mkdtemp(prefix="orbe-bench-")
    try:
        npm_ok = not a.no_npm and shutil.which("npm") is not None and install_npm(os.path.join(work, "npm"))
        rows = []
        for n in (int(s) for s in a.sizes.split(",")):
            path = os.path.join(work, f"gen_{n}.m3u")
            subprocess.run([sys.executable, a.generator, "--entries", str(n), "--seed", "7", "--out", path],
                           stdout=subprocess.DEVNULL, check=True)
            row = {"entries": n, "mb": os.path.getsize(path) / 1e6}
            subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
            row["wc"] = best_wall(["wc", "-l", path], a.repeat)
            row["tool"] = best_wall([tool, "--summary", path], a.repeat)
            out = subprocess.run([bench, path, "--repeat", str(a.repeat)], capture_output=True, text=True, check=True)
            row["bench"] = json.loads(out.stdout)
            for which in ("iptv-playlist", "iptv-playlist-parser"):
                row[which] = time_npm(os.path.join(work, "npm"), which, path, 3) if npm_ok and n <= NPM_LIMIT else None
            rows.append(row)

        def cell(v, fmt="{:.1f}"):
            return "—" if v is None else fmt.format(v)

        print(f"{'entries':>9} {'MB':>6} {'wc -l':>7} {'load 1st':>9} {'load':>7} {'load/wc':>8} {'tool':>7} "
              f"{'@iptv/pl':>9} {'i-p-parser':>10} {'npm/load':>9} {'RSS MB':>7} {'peak MB':>8}")
        for r in rows:
            b = r["bench"]
            peers = [v for v in (r["iptv-playlist"], r["iptv-playlist-parser"]) if v is not None]
            print(f"{r['entries']:>9} {r['mb']:>6.1f} {r['wc']:>7.1f} {b['load_first_ms']:>9.1f} {b['load_best_ms']:>7.1f} "
                  f"{b['load_best_ms'] / r['wc']:>7.1f}x {r['tool']:>7.1f} {cell(r['iptv-playlist']):>9} "
                  f"{cell(r['iptv-playlist-parser']):>10} "
                  f"{cell(min(peers) / b['load_best_ms'] if peers else None, '{:.0f}x'):>9} "
                  f"{b['rss_after_load_kib'] * 1024 / 1e6:>7.1f} {b['peak_kib'] * 1024 / 1e6:>8.1f}")
        print("\n(ms; wc -l and tool are whole processes, load is load_playlist_file in-process; npm/load is the "
              "faster npm parser's time over ours; RSS after the first load and its peak, in MB like the file, "
              "include the process's own few MB)")
        print(f"\n{'entries':>9} {'search ser':>11} {'the':>6} {'ção':>6} {'xyz':>6} {'a':>6} {'kind':>6} "
              f"{'category':>9} {'cat+search':>11}")
        for r in rows:
            b = r["bench"]
            s = b["searches"]
            print(f"{r['entries']:>9} {s['ser']['ms']:>11.2f} {s['the']['ms']:>6.2f} {s['ção']['ms']:>6.2f} "
                  f"{s['xyz']['ms']:>6.2f} {s['a']['ms']:>6.2f} {b['kind_switch_ms']:>6.2f} "
                  f"{b['category_switch_ms']:>9.2f} {b['category_switch_with_search_ms']:>11.2f}")
        print("\n(ms per rebuild_filter on the largest tab: a search keystroke, a tab switch, a category switch)")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
