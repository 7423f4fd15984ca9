#!/usr/bin/env python3
"""Cost of right-to-left shaping at load time: an Arabic list and a mostly Latin one, each loaded
by bench_catalogue of one or two builds, interleaved so that both see the same machine state.

  bench/text/run.py --build DIR [--before DIR] [--entries 100000] [--rounds 3] [--repeat 5]

--build is the build to measure (its bench_catalogue); --before, when given, is a
build of the tree without shaping, for the difference. The Arabic list is made here (seeded,
same bytes each run): every name and category in Arabic script, with Latin words, digits and
emoji mixed in as Arabic IPTV lists have them. The Latin list comes from the shared generator
(seed 7), where only a few names are Arabic. Prints one JSON line per file and build and round
(load_best_ms and load_cpu_ms are the best of --repeat loads), then the medians, then what
bench_bidi of --build reports on the Arabic list: the shaping the rows pay when first drawn.
"""

from __future__ import annotations

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
# The shared folder sits beside the repository, or beside the folder of its worktrees.
GENERATOR = next((p for p in (os.path.join(base, "shared", "tools", "gen_playlist.py")
                              for base in (os.path.dirname(REPO), os.path.dirname(os.path.dirname(REPO))))
                  if os.path.exists(p)), "gen_playlist.py")

WORDS = ["قناة", "الجزيرة", "العربية", "رياضة", "أفلام", "مسلسلات", "أخبار", "الأطفال", "وثائقي", "دراما",
         "كرتون", "موسيقى", "السعودية", "مصر", "لبنان", "المغرب", "الخليج", "سينما", "مباشر", "عربي"]
LATIN = ["beIN SPORTS", "MBC", "OSN", "Rotana", "SSC", "Al Aan", "HD", "FHD", "4K", "TV"]
GROUPS = ["AR | قنوات عربية", "AR | رياضة", "AR | أفلام عربية", "AR | مسلسلات رمضان", "AR | أطفال",
          "AR | أخبار", "AR | وثائقيات", "AR | دينية", "AR | موسيقى", "AR | beIN SPORTS"]


def arabic_list(path: str, entries: int) -> None:
    rng = random.Random(11)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("#EXTM3U\n")
        for i in range(entries):
            words = [rng.choice(WORDS) for _ in range(rng.randint(1, 3))]
            if rng.random() < 0.5:
                words.insert(0, rng.choice(LATIN))
            if rng.random() < 0.4:
                words.append(str(rng.randint(1, 24)))
            if rng.random() < 0.1:
                words.append("⚽")
            name = " ".join(words)
            group = rng.choice(GROUPS)
            out.write(f'#EXTINF:-1 tvg-id="ar{i}" tvg-logo="http://img.example-cdn.net/{i}.png" '
                      f'group-title="{group}",{name}\n')
            out.write(f"http://line.example-iptv.net:8080/live/user/pass/{i}.ts\n")


def run(binary: str, path: str, repeat: int) -> dict:
    done = subprocess.run([binary, path, "--repeat", str(repeat)], check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", required=True)
    ap.add_argument("--before")
    ap.add_argument("--entries", type=int, default=100_000)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()

    builds = {"after": args.build}
    if args.before:
        builds = {"before": args.before, **builds}
    binaries = {}
    for name, folder in builds.items():
        binary = os.path.join(folder, "bench_catalogue")
        if not os.path.exists(binary):
            print(f"{binary} não existe: cmake --build {folder} --target bench_catalogue", file=sys.stderr)
            return 2
        binaries[name] = binary

    with tempfile.TemporaryDirectory() as tmp:
        files = {"arabic": os.path.join(tmp, f"arabic_{args.entries}.m3u"),
                 "latin": os.path.join(tmp, f"latin_{args.entries}.m3u")}
        arabic_list(files["arabic"], args.entries)
        subprocess.run([sys.executable, GENERATOR, "--entries", str(args.entries), "--seed", "7", "--out",
                        files["latin"]], check=True)
        results: dict[tuple[str, str], list[dict]] = {}
        for round_ in range(args.rounds):
            # The order of the builds alternates: memory touched first after a pause costs more here.
            order = list(binaries.items())
            if round_ % 2:
                order.reverse()
            for kind, path in files.items():
                for build, binary in order:
                    r = run(binary, path, args.repeat)
                    results.setdefault((kind, build), []).append(r)
                    print(json.dumps({"round": round_, "file": kind, "build": build, "items": r["items"],
                                      "load_first_ms": r["load_first_ms"], "load_best_ms": r["load_best_ms"],
                                      "load_cpu_ms": r["load_cpu_ms"], "rss_after_load_kib": r["rss_after_load_kib"]}))
        summary = {}
        for (kind, build), rs in results.items():
            summary[f"{kind}/{build}"] = {
                "load_best_ms": statistics.median(r["load_best_ms"] for r in rs),
                "load_cpu_ms": statistics.median(r["load_cpu_ms"] for r in rs),
                "rss_after_load_kib": statistics.median(r["rss_after_load_kib"] for r in rs),
            }
        print(json.dumps({"median": summary}, ensure_ascii=False))
        bidi = os.path.join(args.build, "bench_bidi")
        if os.path.exists(bidi):
            print(subprocess.run([bidi, files["arabic"]], check=True, capture_output=True, text=True).stdout.strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
