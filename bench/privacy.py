#!/usr/bin/env python3
"""Times the privacy analysis (`veridon-scan privacy`) over a generated prefix.

The prefix holds 10,000 trace files (half in the History folder, walked
recursively, half in a Firefox cache folder, walked one level) and 5,000
registry values (typed addresses, and the values of recently-used document
subkeys). The analysis must find every one of them; the goal is a mean wall
time under 1 s with pacing off, as the status check runs it.

    python3 bench/privacy.py [--bin build/bin] [--runs 5] [--files 10000] [--values 5000]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
GOAL_SECONDS = 1.0
SID = "S-1-5-21-0-0-0-1000"
PROFILE = r"C:\users\bench"
# Items 1 (typed addresses), 3 (history), 11 (Firefox cache), 24 (recent documents).
SELECTION = "".join("1" if p in (1, 3, 11, 24) else "0" for p in range(1, 43))


def reg_header(relative):
    return f"WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\{relative}\n\n#arch=win64\n"


def reg_key(path, values):
    lines = [f"\n[{path.replace(chr(92), chr(92) * 2)}] 1700000000", "#time=1da1234567890ab"]
    for name, text in values:
        text = text.replace("\\", "\\\\").replace('"', '\\"')
        lines.append(f'"{name}"="{text}"')
    return "\n".join(lines) + "\n"


def generate(prefix, files, values):
    """A Wine prefix with the given numbers of trace files and registry values."""
    shutil.rmtree(prefix, ignore_errors=True)
    drive_c = os.path.join(prefix, "drive_c")
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
    os.makedirs(os.path.join(drive_c, "windows", "system32"))
    profile = os.path.join(drive_c, "users", "bench")
    local = os.path.join(profile, "AppData", "Local")
    roaming = os.path.join(profile, "AppData", "Roaming")

    # Half the files in the History folder, a hundred to a folder; half in the Firefox cache.
    history = os.path.join(local, "Microsoft", "Windows", "History")
    cache = os.path.join(local, "Mozilla", "Firefox", "Profiles", "b3nch.default", "Cache")
    os.makedirs(cache)
    firefox = os.path.join(roaming, "Mozilla", "Firefox")
    os.makedirs(firefox)
    with open(os.path.join(firefox, "profiles.ini"), "w") as ini:
        ini.write("[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/b3nch.default\n")
    in_history = files // 2
    for i in range(in_history):
        folder = os.path.join(history, f"MSHist{i // 100:04d}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"entry{i:05d}.dat"), "wb") as out:
            out.write(b"x" * (i % 4096))
    for i in range(files - in_history):
        with open(os.path.join(cache, f"{i:08X}"), "wb") as out:
            out.write(b"y" * (i % 8192))

    system = reg_header("Machine") + reg_key(
        r"Software\Microsoft\Windows NT\CurrentVersion", [("SystemRoot", r"C:\windows")]
    ) + reg_key(
        rf"Software\Microsoft\Windows NT\CurrentVersion\ProfileList\{SID}",
        [("ProfileImagePath", PROFILE)],
    )
    folders = [
        ("AppData", PROFILE + r"\AppData\Roaming"),
        ("Local AppData", PROFILE + r"\AppData\Local"),
        ("History", PROFILE + r"\AppData\Local\Microsoft\Windows\History"),
        ("Recent", PROFILE + r"\AppData\Roaming\Microsoft\Windows\Recent"),
    ]
    typed = values // 2
    recent = values - typed
    user = reg_header(rf"User\\{SID}")
    user += reg_key(r"Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", folders)
    user += reg_key(
        r"Software\Microsoft\Internet Explorer\TypedURLs",
        [(f"url{i + 1}", f"http://site{i}.example/page") for i in range(typed)],
    )
    user += reg_key(r"Software\Microsoft\Windows\CurrentVersion\Explorer\RecentDocs", [])
    for sub in range(0, recent, 100):
        user += reg_key(
            rf"Software\Microsoft\Windows\CurrentVersion\Explorer\RecentDocs\.ext{sub // 100}",
            [(str(i), f"document{sub + i}.txt") for i in range(min(100, recent - sub))],
        )
    with open(os.path.join(prefix, "system.reg"), "w") as out:
        out.write(system)
    with open(os.path.join(prefix, "user.reg"), "w") as out:
        out.write(user)
    with open(os.path.join(prefix, "userdef.reg"), "w") as out:
        out.write(reg_header(r"User\\.Default"))


def measure(bindir, out, runs, files, values):
    """Mean and spread of the wall time; raises RuntimeError when a run fails or misses."""
    scanner = os.path.join(bindir, "veridon-scan")
    if not os.access(scanner, os.X_OK):
        raise RuntimeError(f"no veridon-scan in {bindir} (build first)")
    prefix = os.path.join(out, "prefix")
    data = os.path.join(out, "data")
    os.makedirs(data, exist_ok=True)
    generate(prefix, files, values)
    command = [scanner, "--prefix", prefix, "--data-dir", data, "--program-dir", bindir,
               "privacy", "--selection", SELECTION, "--format", "json"]

    expected = files + values
    times = []
    for run in range(runs + 1):  # the first run warms the page cache
        start = time.perf_counter()
        done = subprocess.run(command, capture_output=True, text=True)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            raise RuntimeError(done.stderr.strip())
        found = json.loads(done.stdout)["result"]
        if found != expected:
            raise RuntimeError(f"found {found} traces, expected {expected}")
        if run:
            times.append(elapsed)
    return statistics.mean(times), statistics.stdev(times) if len(times) > 1 else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(REPO, "build", "bin"))
    parser.add_argument("--out", default=os.path.join(HERE, "out", "privacy"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--values", type=int, default=5000)
    args = parser.parse_args()
    try:
        mean, spread = measure(args.bin, args.out, args.runs, args.files, args.values)
    except RuntimeError as e:
        print(f"privacy bench: {e}", file=sys.stderr)
        return 2 if "build first" in str(e) else 1
    print(f"privacy analysis: {args.files} files, {args.values} registry values, "
          f"{args.files + args.values} traces found")
    print(f"wall s: {mean:.3f} ± {spread:.3f} over {args.runs} runs")
    met = mean < GOAL_SECONDS
    print(f"- [{'x' if met else ' '}] under {GOAL_SECONDS:.0f} s with pacing off "
          f"(this run: {mean:.3f} s)")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
