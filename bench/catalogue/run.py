#!/usr/bin/env python3
"""Catalogue benchmark: our loader beside `wc -l` and two npm M3U parsers, on the same files.

  bench/catalogue/run.py [--build DIR] [--sizes 10000,100000,1000000] [--repeat 5] [--no-npm]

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
Needs a build with the benchmarks (cmake --build DIR --target bench_catalogue orbe-catalog).
"""

from __future__ import annotations

import argparse
import json
import os
import shutil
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


def best_wall(cmd: list[str], repeat: int) -> float:
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
        best = min(best, time.perf_counter() - t)
    return best * 1000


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
    a = ap.parse_args()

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
