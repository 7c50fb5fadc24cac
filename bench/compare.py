#!/usr/bin/python3
"""The comparison behind bench/compare: runs every tool, prints the table and the goals, and
keeps the figures in build/release/compare.json. Run it through bench/compare, which installs
and builds first."""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SIZES = (8, 12, 72)
TEXT_TEMPLATE = 5
HERE = os.path.dirname(os.path.abspath(__file__))

KERRAVEL_FIRST = "Kerravel, first render"
KERRAVEL_MONO = "Kerravel, new --render mono"
KERRAVEL_REPEAT = "Kerravel, repeated render"
QT_FLOOR = "Qt floor (start, font, one line)"
PILLOW = "Pillow script"
CONVERT = "ImageMagick convert"
FREETYPE = "FreeType program"


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def hyperfine(commands, runs, warmup, workdir, env):
    """Median whole-process time of each command, in milliseconds. Lists run without a shell."""
    export = os.path.join(workdir, "hyperfine.json")
    args = ["hyperfine", "--style", "none", "--warmup", str(warmup), "--runs", str(runs), "--export-json", export]
    if all(not isinstance(c, str) for c in commands):
        args.append("-N")
    args += [c if isinstance(c, str) else shlex.join(c) for c in commands]
    run(args, cwd=workdir, env=env)
    with open(export) as f:
        return [r["median"] * 1e3 for r in json.load(f)["results"]]


def in_process(args, workdir, env):
    for line in run(args, cwd=workdir, env=env).splitlines():
        if line.startswith("inprocess_ms="):
            return float(line.split("=", 1)[1])
    raise RuntimeError("no in-process time from " + args[0])


def kerravel_benchmarks(bench, pattern, min_time, workdir, env):
    """Median real time in milliseconds of each Google Benchmark matching the pattern."""
    out = run([bench, "--benchmark_filter=" + pattern, "--benchmark_repetitions=5",
               "--benchmark_min_time=" + str(min_time), "--benchmark_format=json"], cwd=workdir, env=env)
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            medians[b["run_name"]] = b["real_time"] * scale
    return medians


def peak_kib(command, workdir, env):
    """Peak resident set of a command, from /usr/bin/time."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=workdir, env=env, check=True,
                         capture_output=True, text=True).stderr
    return int(out.strip().splitlines()[-1])


def label_text(codes):
    # convert takes the text as an argument (its policy refuses @file) and reads % and \ as escapes.
    return "".join(chr(c) for c in codes).replace("\\", "\\\\").replace("%", "%%")


def measure(bindir, runs, warmup, repeat, min_time, work):
    # Every program's settings and caches stay in the scratch folder.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_CACHE_HOME=os.path.join(work, "cache"), QT_QPA_PLATFORM="offscreen")
    bench = os.path.join(bindir, "kerravel_bench")
    cli = os.path.join(bindir, "kerravel-cli")
    convert = os.path.realpath("/usr/bin/convert")
    python = "/usr/bin/python3"
    pillow = os.path.join(HERE, "compare_pillow.py")

    codes_path = os.path.join(work, "codes.txt")
    run([os.path.join(bindir, "kerravel_makefont"), "codes", codes_path])
    with open(codes_path) as f:
        codes = [int(c) for c in f.read().split()]
    freetype = os.path.join(work, "compare_freetype")
    flags = run(["pkg-config", "--cflags", "--libs", "freetype2"]).split()
    run(["gcc", "-O2", "-o", freetype, os.path.join(HERE, "compare_freetype.c")] + flags)

    medians = kerravel_benchmarks(bench, "^BM_BuildAndRender(First)?/template:%d/" % TEXT_TEMPLATE, min_time, work,
                                  env)
    mono = kerravel_benchmarks(bench, "^BM_FreeTypeBuildAndRender/template:%d/pt:[0-9]+/mode:0$" % TEXT_TEMPLATE,
                               min_time, work, env)
    clicks = kerravel_benchmarks(bench, "^BM_PaletteClick/", min_time, work, env)
    results = {"sizes": {}, "palette_click_ms": clicks}
    for pt in SIZES:
        tools = [
            (KERRAVEL_FIRST, [cli, "new", str(TEXT_TEMPLATE), "--font-file", FONT, "--size", str(pt), "-o", "k.sft"],
             None),
            (KERRAVEL_MONO, [cli, "new", str(TEXT_TEMPLATE), "--font-file", FONT, "--size", str(pt), "--render", "mono",
                             "-o", "m.sft"], None),
            (QT_FLOOR, [os.path.join(bindir, "kerravel_qtfloor"), FONT, str(pt)], None),
            (PILLOW, [python, pillow, FONT, str(pt), codes_path, "pillow.bin"],
             [python, pillow, FONT, str(pt), codes_path, "pillow.bin", str(max(repeat // 10, 5))]),
            (CONVERT, [convert, "-background", "black", "-fill", "white", "-font", FONT, "-density", "96",
                       "-pointsize", str(pt), "+antialias", "label:" + label_text(codes), "-threshold", "0",
                       "-depth", "8", "gray:convert.raw"], None),
            (FREETYPE, [freetype, FONT, str(pt), codes_path, "freetype.bin"],
             [freetype, FONT, str(pt), codes_path, "freetype.bin", str(repeat)]),
        ]
        whole = hyperfine([t[1] for t in tools], runs, warmup, work, env)
        rows = {}
        for (name, _, timed), ms in zip(tools, whole):
            rows[name] = {"process_ms": ms, "inprocess_ms": in_process(timed, work, env) if timed else None}
        prefix = "BM_BuildAndRender%s/template:%d/pt:%d"
        rows[KERRAVEL_FIRST]["inprocess_ms"] = medians[prefix % ("First", TEXT_TEMPLATE, pt)]
        rows[KERRAVEL_REPEAT] = {"process_ms": None, "inprocess_ms": medians[prefix % ("", TEXT_TEMPLATE, pt)]}
        rows[KERRAVEL_MONO]["inprocess_ms"] = mono["BM_FreeTypeBuildAndRender/template:%d/pt:%d/mode:0" % (TEXT_TEMPLATE, pt)]
        results["sizes"][str(pt)] = rows

    # The fifteen templates from one recipe, against one `new` and Pillow's script fifteen times.
    templates = [line.split()[1] for line in run([cli, "templates"]).splitlines() if line.strip()]
    recipe = os.path.join(work, "set.json")
    for mode in ("qt", "mono"):
        with open(recipe, "w") as f:
            json.dump({"format": "kerravel-recipe", "fonts": [
                {"template": t, "output": "set/" + t, "render": mode, "font": {"file": FONT, "size": 12}}
                for t in templates]}, f)
        os.makedirs(os.path.join(work, "set"), exist_ok=True)
        single = [cli, "new", str(TEXT_TEMPLATE), "--font-file", FONT, "--size", "12", "--render", mode, "-o", "one.sft"]
        build_ms, single_ms = hyperfine([[cli, "build", recipe], single], runs, warmup, work, env)
        results["recipe_" + mode] = {"fonts": len(templates), "build_ms": build_ms, "single_new_ms": single_ms,
                                     "pillow_ms": results["sizes"]["12"][PILLOW]["process_ms"] * len(templates)}

    big = os.path.join(work, "big.sft")
    run([os.path.join(bindir, "kerravel_makefont"), "large", big])
    resave = [cli, "resave", "big.sft", "out.sft"]
    times = hyperfine([shlex.join(resave), "cp big.sft out-cp.sft", "cp big.sft out-sync.sft && sync out-sync.sft"],
                      max(runs // 2, 5), warmup, work, env)
    results["resave"] = {
        "file_bytes": os.path.getsize(big),
        "resave_ms": times[0], "cp_ms": times[1], "cp_sync_ms": times[2],
        "resave_peak_kib": peak_kib(resave, work, env),
        "cp_peak_kib": peak_kib(["cp", "big.sft", "out-cp.sft"], work, env),
    }
    return results


def fmt(value, digits=2):
    return "-" if value is None else "%.*f" % (digits, value)


def verdict(ok):
    return "met" if ok else "NOT met"


def report(results):
    goals = []
    for pt, rows in results["sizes"].items():
        ours = rows[KERRAVEL_FIRST]
        print("\nText template (138 characters), DejaVu Sans %s pt: median ms; x = times Kerravel's" % pt)
        print("%-34s %10s %7s %11s %7s" % ("", "process", "x", "in-process", "x"))
        for name, row in rows.items():
            def ratio(key, base=ours):
                return None if row.get(key) is None or base.get(key) is None else row[key] / base[key]
            print("%-34s %10s %7s %11s %7s" % (name, fmt(row["process_ms"], 1), fmt(ratio("process_ms")),
                                               fmt(row["inprocess_ms"], 3), fmt(ratio("inprocess_ms"))))
        for kind in (KERRAVEL_FIRST, KERRAVEL_REPEAT):
            k = rows[kind]["inprocess_ms"]
            goals.append("%s pt, %s: %.3f ms = %.2f x FreeType's %.3f (goal <= 1.5): %s; Pillow's %.1f is %.1f x (goal >= 10): %s"
                         % (pt, kind, k, k / rows[FREETYPE]["inprocess_ms"], rows[FREETYPE]["inprocess_ms"],
                            verdict(k <= 1.5 * rows[FREETYPE]["inprocess_ms"]), rows[PILLOW]["inprocess_ms"],
                            rows[PILLOW]["inprocess_ms"] / k, verdict(rows[PILLOW]["inprocess_ms"] >= 10 * k)))
        cli = ours["process_ms"]
        for other in (PILLOW, CONVERT):
            goals.append("%s pt, kerravel-cli new %.1f ms vs %s %.1f ms: %.2f x faster (goal >= 3): %s"
                         % (pt, cli, other, rows[other]["process_ms"], rows[other]["process_ms"] / cli,
                            verdict(rows[other]["process_ms"] >= 3 * cli)))
    for pt, rows in results["sizes"].items():
        m = rows[KERRAVEL_MONO]
        goals.append("%s pt, new --render mono %.1f ms = %.2f x the FreeType program's %.1f (goal <= 1.5): %s; "
                     "Pillow's %.1f ms is %.1f x (goal >= 15): %s"
                     % (pt, m["process_ms"], m["process_ms"] / rows[FREETYPE]["process_ms"],
                        rows[FREETYPE]["process_ms"], verdict(m["process_ms"] <= 1.5 * rows[FREETYPE]["process_ms"]),
                        rows[PILLOW]["process_ms"], rows[PILLOW]["process_ms"] / m["process_ms"],
                        verdict(rows[PILLOW]["process_ms"] >= 15 * m["process_ms"])))
        goals.append("%s pt, mono render in process %.3f ms = %.2f x the FreeType program's %.3f (goal <= 1.2): %s"
                     % (pt, m["inprocess_ms"], m["inprocess_ms"] / rows[FREETYPE]["inprocess_ms"],
                        rows[FREETYPE]["inprocess_ms"], verdict(m["inprocess_ms"] <= 1.2 * rows[FREETYPE]["inprocess_ms"])))
    for mode in ("qt", "mono"):
        b = results["recipe_" + mode]
        print("\nThe %d templates from one recipe (%s), 12 pt: median ms" % (b["fonts"], mode))
        print("%-34s %10s" % ("kerravel-cli build", fmt(b["build_ms"], 1)))
        print("%-34s %10s" % ("one kerravel-cli new", fmt(b["single_new_ms"], 1)))
        print("%-34s %10s" % ("Pillow's script, %d times" % b["fonts"], fmt(b["pillow_ms"], 1)))
        goals.append("build of %d fonts (%s) %.1f ms = %.2f x one new's %.1f (goal <= 2): %s; Pillow %d times %.0f ms is "
                     "%.1f x (goal >= 20): %s"
                     % (b["fonts"], mode, b["build_ms"], b["build_ms"] / b["single_new_ms"], b["single_new_ms"],
                        verdict(b["build_ms"] <= 2 * b["single_new_ms"]), b["fonts"], b["pillow_ms"],
                        b["pillow_ms"] / b["build_ms"], verdict(b["pillow_ms"] >= 20 * b["build_ms"])))
    r = results["resave"]
    print("\nResave of a %.1f MiB font: median ms" % (r["file_bytes"] / 2**20))
    print("%-34s %10s %14s" % ("", "process", "peak RSS MiB"))
    print("%-34s %10s %14s" % ("kerravel-cli resave", fmt(r["resave_ms"], 1), fmt(r["resave_peak_kib"] / 1024, 1)))
    print("%-34s %10s %14s" % ("cp", fmt(r["cp_ms"], 1), fmt(r["cp_peak_kib"] / 1024, 1)))
    print("%-34s %10s %14s" % ("cp, then sync of the copy", fmt(r["cp_sync_ms"], 1), ""))
    goals.append("resave %.1f ms = %.2f x cp's %.1f ms (goal <= 1.5): %s; %.2f x cp-and-sync's %.1f ms"
                 % (r["resave_ms"], r["resave_ms"] / r["cp_ms"], r["cp_ms"], verdict(r["resave_ms"] <= 1.5 * r["cp_ms"]),
                    r["resave_ms"] / r["cp_sync_ms"], r["cp_sync_ms"]))
    peak = r["resave_peak_kib"] * 1024 / r["file_bytes"]
    goals.append("resave peak memory %.2f x the file size (goal <= 2): %s" % (peak, verdict(peak <= 2)))
    clicks = results["palette_click_ms"]
    print("\nPalette click in the window, text template: median ms")
    for name, ms in sorted(clicks.items()):
        print("%-34s %10s" % (name.replace("BM_PaletteClick/pt:", "") + " pt", fmt(ms, 2)))
    for name, ms in sorted(clicks.items()):
        pt = int(name.rsplit(":", 1)[1])
        limit = 16 if pt <= 12 else 50
        goals.append("palette click at %d pt: %.2f ms (goal <= %d): %s" % (pt, ms, limit, verdict(ms <= limit)))
    print("\nGoals")
    for goal in goals:
        print("  " + goal)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--quick", action="store_true")
    options = parser.parse_args()
    bindir = os.path.abspath(options.bin)
    runs, warmup, repeat, min_time = (5, 1, 20, 0.2) if options.quick else (30, 3, 200, 1.0)
    work = tempfile.mkdtemp(prefix="kerravel-compare-")
    try:
        results = measure(bindir, runs, warmup, repeat, min_time, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report(results)
    out_path = os.path.normpath(os.path.join(bindir, "..", "compare.json"))
    with open(out_path, "w") as f:
        json.dump(results, f, indent=2)
    print("\nfigures kept in", out_path)


if __name__ == "__main__":
    sys.exit(main())
