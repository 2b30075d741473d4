"""The goals beyond the file scan: the window during a large scan, the window's
and the scanner's start-up, real-time protection and the privacy analysis.

Each measure_* function runs one measurement and returns a Section: its lines
for the table below the main one and its goals, each judged on this run's
numbers. bench.py calls them; a section that cannot be measured says why.
"""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


class Section:
    def __init__(self, title):
        self.title = title
        self.lines = []
        self.goals = []
        self.failed = False

    def goal(self, text, met, measured):
        self.goals.append(f"- [{'x' if met else ' '}] {text} (this run: {measured})")

    def missing(self, why):
        self.failed = True
        self.lines.append(f"not measured: {why}")


def run_json(command, env=None, timeout=1800):
    """Runs a bench program that prints one JSON object; raises with its error text."""
    done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)
    if done.returncode != 0:
        tail = " / ".join(done.stderr.strip().splitlines()[-5:])
        raise RuntimeError(f"exit status {done.returncode}: {tail}")
    return json.loads(done.stdout.strip().splitlines()[-1])


def demo_environment(build, folder, files):
    """A fresh demo environment whose detected folder holds `files` more files, half of
    them in its subfolder "cache"; the program folder holds the shipped definitions."""
    shutil.rmtree(folder, ignore_errors=True)
    for sub in ("program", "data"):
        os.makedirs(os.path.join(folder, sub))
    prefix = os.path.join(folder, "prefix")
    subprocess.run([os.path.join(build, "demo", "veridon-demo-prefix"),
                    os.path.join(REPO, "demo", "environment.txt"), prefix],
                   check=True, stdout=subprocess.DEVNULL)
    for archive in ("Core.def", "Addition.def"):
        shutil.copy(os.path.join(build, "bin", archive), os.path.join(folder, "program"))
    detected = os.path.join(prefix, "drive_c", "Program Files", "DemoAdsSuite")
    for i in range(files):
        sub = detected if i % 2 == 0 else os.path.join(detected, "cache")
        with open(os.path.join(sub, f"f{i:06d}.dat"), "w") as f:
            f.write(f"Teliq Veridon window benchmark file {i}\n")
    return prefix, os.path.join(folder, "program"), os.path.join(folder, "data")


def measure_window_scan(build, out, files):
    s = Section(f"The window during a smart scan whose detected folder holds {files:,} files")
    program = os.path.join(build, "bench", "ui_scan_window_bench")
    if not os.access(program, os.X_OK):
        s.missing(f"{program} (build the tests)")
        return s
    try:
        prefix, program_dir, data_dir = demo_environment(build, os.path.join(out, "window"), files)
        r = run_json([program, prefix, program_dir, data_dir],
                     env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    except (OSError, RuntimeError, subprocess.SubprocessError, ValueError) as e:
        s.missing(str(e))
        return s
    s.lines.append(f"rows {r['rows']:,}; scan {r['scan_ms'] / 1000:.1f} s; longest wait of the "
                   f"event loop {r['longest_gap_ms']} ms; rows shown {r['rows_after_end_ms']} ms "
                   f"after the scan thread's end; window {r['rss_mb']:.0f} MB; select all "
                   f"{r['select_all_ms']:.0f} ms, inversion {r['invert_ms']:.0f} ms, slowest "
                   f"sort {r['slowest_sort_ms']:.0f} ms")
    s.goal(f"every row of the detected folder added (at least {files:,})", r["rows"] >= files,
           f"{r['rows']:,} rows")
    s.goal("the window's event loop never waits more than 100 ms during the scan",
           r["longest_gap_ms"] <= 100, f"{r['longest_gap_ms']} ms")
    s.goal("the rows appear no more than 2 s after the scan thread finished",
           r["rows_after_end_ms"] <= 2000, f"{r['rows_after_end_ms']} ms")
    s.goal("the window with those rows under 150 MB", r["rss_mb"] < 150, f"{r['rss_mb']:.1f} MB")
    slowest = max(r["select_all_ms"], r["invert_ms"], r["slowest_sort_ms"])
    s.goal("select all, inversion and sorting under 200 ms each", slowest < 200,
           f"{r['select_all_ms']:.0f} / {r['invert_ms']:.0f} / {r['slowest_sort_ms']:.0f} ms")
    return s


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return -1.0


def window_shown(display, title):
    done = subprocess.run(["xwininfo", "-display", display, "-name", title],
                          capture_output=True, text=True)
    return done.returncode == 0 and "IsViewable" in done.stdout


def answers(display):
    return subprocess.run(["xwininfo", "-display", display, "-root"],
                          capture_output=True).returncode == 0


def start_xvfb():
    """An Xvfb of our own on a display nobody answers on (other sessions on this machine
    may run theirs); returns the process and its display, or (None, None)."""
    for number in range(200 + os.getpid() % 500, 1000, 7)[:20]:
        display = f":{number}"
        if answers(display):
            continue
        # -noreset: the server would otherwise reset when a run's program leaves, and refuse
        # the next run's program meanwhile.
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten",
                                 "tcp", "-noreset"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 10
        while xvfb.poll() is None and time.monotonic() < deadline:
            if answers(display):
                return xvfb, display
            time.sleep(0.05)
        if xvfb.poll() is None:
            os.killpg(xvfb.pid, signal.SIGTERM)
        xvfb.wait()
    return None, None


def measure_window_start(build, out, runs):
    """`veridon` on a virtual X display: from its start until its window (the status
    page) is mapped, and its memory a second later."""
    s = Section("Start-up of the windowed program")
    veridon = os.path.join(build, "bin", "veridon")
    for needed in (veridon, shutil.which("Xvfb"), shutil.which("xwininfo")):
        if not needed or not os.access(needed, os.X_OK):
            s.missing(f"{needed or 'Xvfb / xwininfo'} (veridon built; Debian packages xvfb "
                      "and x11-utils)")
            return s
    try:
        prefix, program_dir, data_dir = demo_environment(build, os.path.join(out, "start"), 0)
    except (OSError, subprocess.SubprocessError) as e:
        s.missing(str(e))
        return s
    times, memory = [], []
    xvfb, display = start_xvfb()
    if not xvfb:
        s.missing("no display of its own for Xvfb")
        return s
    try:
        for run in range(runs + 1):  # the first run warms the page cache
            runtime = tempfile.mkdtemp(prefix="veridon-start-")
            os.chmod(runtime, 0o700)
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", WINEPREFIX=prefix,
                       VERIDON_PROGRAM_DIR=program_dir, VERIDON_DATA_DIR=data_dir,
                       XDG_RUNTIME_DIR=runtime, HOME=runtime)
            start = time.perf_counter()
            errors = open(os.path.join(out, "start", "veridon.err"), "w+")
            proc = subprocess.Popen([veridon], env=env, stdout=subprocess.DEVNULL, stderr=errors)
            try:
                while not window_shown(display, "Teliq Veridon"):
                    if proc.poll() is not None or time.perf_counter() - start > 30:
                        errors.seek(0)
                        s.missing("the window never showed: " + errors.read().strip()[-300:])
                        return s
                shown = time.perf_counter() - start
                time.sleep(1.0)
                rss = resident_mb(proc.pid)
            finally:
                proc.terminate()
                try:
                    proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                shutil.rmtree(runtime, ignore_errors=True)
                errors.close()
            if run:
                times.append(shown)
                memory.append(rss)
    finally:
        os.killpg(xvfb.pid, signal.SIGTERM)
        xvfb.wait()
    mean = sum(times) / len(times)
    s.lines.append(f"window shown after {mean * 1000:.0f} ms (mean of {len(times)}, slowest "
                   f"{max(times) * 1000:.0f} ms); {max(memory):.1f} MB resident a second later")
    s.goal("`veridon` shows its status page within 0.5 s of its start", max(times) < 0.5,
           f"slowest {max(times) * 1000:.0f} ms")
    s.goal("the windowed program's memory after start-up under 60 MB", max(memory) < 60,
           f"{max(memory):.1f} MB")
    return s


def measure_realtime(build, out, folders):
    s = Section(f"Real-time protection watching {folders:,} folders")
    program = os.path.join(build, "bench", "realtime_bench")
    if not os.access(program, os.X_OK):
        s.missing(f"{program} (build the tests)")
        return s
    try:
        prefix, program_dir, data_dir = demo_environment(build, os.path.join(out, "realtime"), 0)
        r = run_json([program, prefix, program_dir, data_dir, str(folders), "5"])
    except (OSError, RuntimeError, subprocess.SubprocessError, ValueError) as e:
        s.missing(str(e))
        return s
    share = r["idle_cpu_ms"] / (r["idle_seconds"] * 1000)
    s.lines.append(f"watching began {r['watch_start_ms']:.0f} ms after the switch and took "
                   f"{r['watch_mb']:.1f} MB; a new 10 MB executable checked "
                   f"{r['check_mean_ms']:.0f} ms after its close (slowest "
                   f"{r['check_worst_ms']:.0f} ms); {r['idle_cpu_ms']:.1f} ms of processor time "
                   f"in {r['idle_seconds']} s with nothing changing")
    s.goal("a new 10 MB executable is checked within 200 ms of being closed",
           r["check_worst_ms"] < 200, f"slowest {r['check_worst_ms']:.0f} ms")
    s.goal(f"watching {folders:,} folders costs under 20 MB", r["watch_mb"] < 20,
           f"{r['watch_mb']:.1f} MB")
    # The process's clock counts in microseconds: a thousandth of a core is noise.
    s.goal("no measurable processor time while nothing changes (under 0.1 % of a core)",
           share < 0.001, f"{r['idle_cpu_ms']:.2f} ms in {r['idle_seconds']} s")
    return s


def measure_privacy(build, out, runs):
    import privacy  # noqa: E402 (bench/ is on the path)

    s = Section("Privacy analysis of 10,000 trace files and 5,000 registry values, pacing off")
    try:
        mean, spread = privacy.measure(os.path.join(build, "bin"),
                                       os.path.join(out, "privacy"), runs, 10000, 5000)
    except RuntimeError as e:
        s.missing(str(e))
        return s
    s.lines.append(f"{mean:.3f} ± {spread:.3f} s over {runs} runs, every trace found")
    s.goal("privacy analysis in under 1 s", mean < privacy.GOAL_SECONDS, f"{mean:.3f} s")
    return s
