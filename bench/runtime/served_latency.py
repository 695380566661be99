#!/usr/bin/python3
"""Figures of the served panel in a real browser (headless Debian chromium), on loopback.

1. Latency: from a frame's end on the drawing thread (served_latency_host prints its wall clock)
   to its paint on the page's canvas (the page records performance.timeOrigin + now() after
   each draw), over FRAMES changing frames at 30 per second: median and 95th percentile.
2. Idle: harrowPanel (an idle panel: its inputs never change) served, one browser watching for
   SECONDS: the frames the page painted after the first one, and the process's CPU time as a
   share of one core.
3. Sweep: `make run`'s headless sweep (the rate model and the display plug-in in harrowSim, the
   joystick command from -40 to 40 at the panel's period), served, with a viewer that counts the
   updates and bytes it is sent (update_counter).

    served_latency.py BUILD_DIR [FRAMES] [SECONDS]
"""

import os
import shutil
import statistics
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ["--headless=new", "--window-size=900,500", "--force-device-scale-factor=1",
                     "--disable-dev-shm-usage"] + (["--no-sandbox"] if os.geteuid() == 0 else []):
        options.add_argument(argument)
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def wait_for(condition, what, limit_s=60):
    end = time.monotonic() + limit_s
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError(f"never came: {what}")


def painted(driver):
    return driver.execute_script(
        "return window.harrowViewer ? window.harrowViewer.framesPainted : 0")


def latency(build_dir, frames, driver):
    host = subprocess.Popen([os.path.join(build_dir, "bench/runtime/served_latency_host"), str(frames)],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            env=dict(os.environ, LP_NUM_THREADS="1"))
    url = host.stdout.readline().split()[1]
    driver.get(url)
    wait_for(lambda: painted(driver) >= 1, "the first frame on the page")
    host.stdin.write("go\n")
    host.stdin.flush()
    ends = {}
    for line in host.stdout:
        word, counter, end_ms = line.split()
        ends[int(counter)] = float(end_ms)
    host.wait()
    paints = driver.execute_script("return window.harrowViewer.paints")
    delays = sorted(paint - ends[counter] for counter, paint in paints if counter in ends)
    skipped = frames - len(delays)
    p95 = delays[min(len(delays) - 1, int(0.95 * len(delays)))]
    print(f"latency over {len(delays)} frames painted of {frames} ({skipped} replaced by newer ones): "
          f"median {statistics.median(delays):.1f} ms, 95th percentile {p95:.1f} ms, "
          f"max {delays[-1]:.1f} ms")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle(build_dir, seconds, driver):
    panel = subprocess.Popen([os.path.join(build_dir, "panel/harrowPanel"), "--headless", "--serve", "0"],
                             stderr=subprocess.PIPE, text=True, env=dict(os.environ, LP_NUM_THREADS="1"))
    line = panel.stderr.readline()
    url = line[line.index("http://"):].strip()
    driver.get(url)
    wait_for(lambda: painted(driver) >= 1, "the first frame on the page")
    time.sleep(1)  # the page's start is not the panel's idling
    first = painted(driver)
    cpu_before = cpu_seconds(panel.pid)
    start = time.monotonic()
    time.sleep(seconds)
    cpu = cpu_seconds(panel.pid) - cpu_before
    elapsed = time.monotonic() - start
    frames = painted(driver) - first
    panel.terminate()
    panel.wait()
    print(f"idle harrowPanel with a browser watching for {elapsed:.1f} s: {frames} frames painted, "
          f"CPU {100 * cpu / elapsed:.2f} % of one core")


def sweep(build_dir):
    rows = "joystickCmd,onButtonIsPressed\n-40,true\n" + "".join(f"{v},\n" for v in range(-38, 41, 2))
    sim = subprocess.Popen([os.path.join(build_dir, "tools/harrowsim/harrowSim"),
                            os.path.join(build_dir, "models/Gyrex__Gyrex.so"),
                            "--panel", os.path.join(build_dir, "plugin/PNL1_harrowPanel.so"),
                            "--inputs", "-", "--output", "/dev/null"],
                           stdin=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           env=dict(os.environ, LP_NUM_THREADS="1", HARROW_HEADLESS="1",
                                    HARROW_SERVE="127.0.0.1:0"))
    sim.stdin.write(rows)
    sim.stdin.close()
    line = sim.stderr.readline()
    url = line[line.index("http://"):].strip()
    counter = subprocess.run([os.path.join(build_dir, "bench/runtime/update_counter"), url],
                             capture_output=True, text=True, check=True)
    sim.wait()
    print(f"make run's sweep ({len(rows.splitlines()) - 1} cycles), served: "
          f"{counter.stdout.splitlines()[-1]}")


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    driver = browser()
    try:
        latency(build_dir, frames, driver)
        driver.get("about:blank")
        idle(build_dir, seconds, driver)
    finally:
        driver.quit()
    sweep(build_dir)


if __name__ == "__main__":
    main()
