#!/usr/bin/python3
"""The batch import of every workbook shape, as a whole process, side by side with its floor:
taking the stream it reads out of its container once, as a process of its own: the sheet part
of an .xlsx or .ods unzipped (`unzip -p`), the Workbook stream of an .xls copied out of its
compound file (`gsf cat`, libgsf's own tool, over the library the reader uses).

    compare_import.py BUILD FILES [RUNS] [NAME ...]

BUILD is the build folder; FILES holds the shapes (written there by
BUILD/benchmarks/bench_import --write-files FILES when its mapping kurs.ini is missing). The
import and its floor run in turn, RUNS times each (default 5) after one run of each not
counted; the ratio is taken run by run. Printed per shape: the median wall seconds of both,
the median ratio, and the import's largest peak memory. NAMEs pick shapes by their name."""
import os
import statistics
import subprocess
import sys
import time

SHAPES = [
    # name, file, what its floor takes out: a zip entry, or ("ole2", stream) for an .xls
    ("xlsx 100k x 13 shared, dimension", "kurs-100000-shared.xlsx", "xl/worksheets/sheet1.xml"),
    ("xlsx 100k x 13 shared, no dimension", "kurs-100000-shared-boyutsuz.xlsx", "xl/worksheets/sheet1.xml"),
    ("xlsx 100k x 13 inline, dimension", "kurs-100000-inline.xlsx", "xl/worksheets/sheet1.xml"),
    ("xlsx 100k x 13 inline, no dimension", "kurs-100000-inline-boyutsuz.xlsx", "xl/worksheets/sheet1.xml"),
    ("class list, borders to row 5,000", "sinif-30-cerceve-5000.xlsx", "xl/worksheets/sheet1.xml"),
    ("class list, dimension to row 1,048,576", "sinif-30-cerceve-1048576.xlsx", "xl/worksheets/sheet1.xml"),
    ("xls 65,535 rows", "kurs-65534.xls", ("ole2", "Workbook")),
    ("ods 100k rows", "kurs-100000.ods", "content.xml"),
    ("xlsx 1,048,576 rows x 13", "kurs-1048575-inline.xlsx", "xl/worksheets/sheet1.xml"),
    ("ods 1,048,576 repeated rows", "kurs-1048576-tekrar.ods", "content.xml"),
]


def run(command):
    """Wall seconds and peak memory (MiB) of COMMAND, its output thrown away."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        error = process.stderr.read().decode(errors="replace")
        process.stderr.close()
        process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), process.returncode, error.strip()))
    return wall, usage.ru_maxrss / 1024


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, files = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    runs = int(rest.pop(0)) if rest and rest[0].isdigit() else 5
    wanted = [name.lower() for name in rest]
    batch = os.path.join(build, "bin", "orvakimlik-batch")
    mapping = os.path.join(files, "kurs.ini")
    if not os.path.exists(mapping):
        subprocess.run([os.path.join(build, "benchmarks", "bench_import"), "--write-files", files], check=True)

    print("%-40s %10s %10s %7s %10s" % ("shape", "import s", "floor s", "ratio", "peak MiB"))
    for name, file_name, part in SHAPES:
        if wanted and not any(w in name.lower() for w in wanted):
            continue
        workbook = os.path.join(files, file_name)
        ours = [batch, "import", "--mapping", mapping, workbook]
        floor = ["gsf", "cat", workbook, part[1]] if isinstance(part, tuple) else ["unzip", "-p", workbook, part]
        run(ours)
        run(floor)
        times, floors, ratios, peaks = [], [], [], []
        for _ in range(runs):
            wall, peak = run(ours)
            floor_wall, _ = run(floor)
            times.append(wall)
            floors.append(floor_wall)
            ratios.append(wall / floor_wall)
            peaks.append(peak)
        print("%-40s %10.3f %10.3f %7.2f %10.0f" % (name, statistics.median(times), statistics.median(floors),
                                                    statistics.median(ratios), max(peaks)), flush=True)


if __name__ == "__main__":
    main()
