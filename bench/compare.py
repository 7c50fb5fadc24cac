#!/usr/bin/python3
"""The comparison behind bench/compare: runs every tool, prints the table, keeps the figures in
build/release/compare.json. Run it through bench/compare, which installs and builds first."""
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


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def hyperfine(commands, runs, warmup, workdir):
    """Median whole-process time of each command, in milliseconds."""
    export = os.path.join(workdir, "hyperfine.json")
    args = ["hyperfine", "--style", "none", "--warmup", str(warmup), "--runs", str(runs), "--export-json", export]
    shell_free = all(not isinstance(c, str) for c in commands)
    if shell_free:
        args.append("-N")
    for command in commands:
        args.append(command if isinstance(command, str) else shlex.join(command))
    run(args, cwd=workdir)
    with open(export) as f:
        return [r["median"] * 1e3 for r in json.load(f)["results"]]


def in_process(args, workdir):
    out = run(args, cwd=workdir)
    for line in out.splitlines():
        if line.startswith("inprocess_ms="):
            return float(line.split("=", 1)[1])
    raise RuntimeError("no in-process time from " + args[0])


def kerravel_benchmark(bench, name, min_time, workdir):
    """Median real time of one Google Benchmark, in milliseconds."""
    out = run([bench, "--benchmark_filter=^" + name + "$", "--benchmark_repetitions=5",
               "--benchmark_min_time=" + str(min_time), "--benchmark_format=json"],
              cwd=workdir, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
            return b["real_time"] * scale
    raise RuntimeError("no median for " + name)


def peak_kib(command, workdir):
    """Peak resident set of a command, from /usr/bin/time."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=workdir, check=True,
                         capture_output=True, text=True).stderr
    return int(out.strip().splitlines()[-1])


def label_text(codes):
    # convert takes the text as an argument (its policy refuses @file) and reads % and \ as escapes.
    return "".join(chr(c) for c in codes).replace("\\", "\\\\").replace("%", "%%")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--quick", action="store_true")
    options = parser.parse_args()
    bindir = os.path.abspath(options.bin)
    runs, warmup, repeat, min_time = (5, 1, 20, 0.2) if options.quick else (30, 3, 200, 1.0)

    bench = os.path.join(bindir, "kerravel_bench")
    cli = os.path.join(bindir, "kerravel-cli")
    have_cli = os.access(cli, os.X_OK)
    convert = os.path.realpath("/usr/bin/convert")
    python = "/usr/bin/python3"
    pillow = os.path.join(HERE, "compare_pillow.py")

    work = tempfile.mkdtemp(prefix="kerravel-compare-")
    try:
        codes_path = os.path.join(work, "codes.txt")
        run([os.path.join(bindir, "kerravel_makefont"), "codes", codes_path])
        with open(codes_path) as f:
            codes = [int(c) for c in f.read().split()]
        freetype = os.path.join(work, "compare_freetype")
        cflags = run(["pkg-config", "--cflags", "--libs", "freetype2"]).split()
        run(["gcc", "-O2", "-o", freetype, os.path.join(HERE, "compare_freetype.c")] + cflags)

        results = {"sizes": {}, "resave": {}}
        for pt in SIZES:
            tools = [("Qt floor (start, font, one line)", [os.path.join(bindir, "kerravel_qtfloor"), FONT, str(pt)],
                      None)]
            if have_cli:
                tools.append(("kerravel-cli new", [cli, "new", str(TEXT_TEMPLATE), "--font-file", FONT, "--size", str(pt)],
                              None))
            tools.append(("Pillow script", [python, pillow, FONT, str(pt), codes_path, "pillow.bin"],
                          [python, pillow, FONT, str(pt), codes_path, "pillow.bin", str(max(repeat // 10, 5))]))
            tools.append(("ImageMagick convert",
                          [convert, "-background", "black", "-fill", "white", "-font", FONT, "-density", "96",
                           "-pointsize", str(pt), "+antialias", "label:" + label_text(codes), "-threshold", "0",
                           "-depth", "8", "gray:convert.raw"], None))
            tools.append(("FreeType program", [freetype, FONT, str(pt), codes_path, "freetype.bin"],
                          [freetype, FONT, str(pt), codes_path, "freetype.bin", str(repeat)]))
            whole = hyperfine([t[1] for t in tools], runs, warmup, work)
            # Kerravel first: every ratio is against it.
            rows = {"Kerravel": {"process_ms": None, "inprocess_ms": kerravel_benchmark(
                bench, "BM_BuildAndRender/template:%d/pt:%d" % (TEXT_TEMPLATE, pt), min_time, work)}}
            for (name, _, timed), ms in zip(tools, whole):
                if name == "kerravel-cli new":
                    rows["Kerravel"]["process_ms"] = ms
                else:
                    rows[name] = {"process_ms": ms, "inprocess_ms": in_process(timed, work) if timed else None}
            results["sizes"][pt] = rows

        big = os.path.join(work, "big.sft")
        run([os.path.join(bindir, "kerravel_makefont"), "large", big])
        size = os.path.getsize(big)
        resave = [os.path.join(bindir, "kerravel_resave"), "big.sft", "out.sft"]
        times = hyperfine([shlex.join(resave), "cp big.sft out-cp.sft", "cp big.sft out-sync.sft && sync out-sync.sft"],
                          max(runs // 2, 5), warmup, work)
        results["resave"] = {
            "file_bytes": size,
            "kerravel_resave_ms": times[0], "cp_ms": times[1], "cp_sync_ms": times[2],
            "kerravel_resave_peak_kib": peak_kib(resave, work),
            "cp_peak_kib": peak_kib(["cp", "big.sft", "out-cp.sft"], work),
        }
    finally:
        shutil.rmtree(work, ignore_errors=True)

    report(results)
    out_path = os.path.join(bindir, "..", "compare.json")
    with open(out_path, "w") as f:
        json.dump(results, f, indent=2)
    print("\nfigures kept in", os.path.normpath(out_path))


def fmt(value, digits=2):
    return "-" if value is None else ("%.*f" % (digits, value))


def report(results):
    for pt, rows in results["sizes"].items():
        ours = rows["Kerravel"]
        print("\nText template (138 characters), DejaVu Sans %s pt: median ms, and times Kerravel's" % pt)
        print("%-34s %12s %8s %12s %8s" % ("", "process", "x", "in-process", "x"))
        for name, row in rows.items():
            def ratio(key):
                if row.get(key) is None or ours.get(key) is None:
                    return None
                return row[key] / ours[key]
            print("%-34s %12s %8s %12s %8s" % (name, fmt(row["process_ms"], 1), fmt(ratio("process_ms")),
                                               fmt(row["inprocess_ms"], 3), fmt(ratio("inprocess_ms"))))
    r = results["resave"]
    print("\nResave of a %.1f MiB font: median ms" % (r["file_bytes"] / 2**20))
    print("%-22s %12s %14s" % ("", "process", "peak RSS MiB"))
    print("%-22s %12s %14s" % ("kerravel_resave", fmt(r["kerravel_resave_ms"], 1), fmt(r["kerravel_resave_peak_kib"] / 1024, 1)))
    print("%-22s %12s %14s" % ("cp", fmt(r["cp_ms"], 1), fmt(r["cp_peak_kib"] / 1024, 1)))
    print("%-22s %12s %14s" % ("cp && sync FILE", fmt(r["cp_sync_ms"], 1), ""))
    print("resave / cp = %.2f, resave / (cp && sync) = %.2f, peak / file size = %.2f" % (
        r["kerravel_resave_ms"] / r["cp_ms"], r["kerravel_resave_ms"] / r["cp_sync_ms"],
        r["kerravel_resave_peak_kib"] * 1024 / r["file_bytes"]))


if __name__ == "__main__":
    sys.exit(main())
