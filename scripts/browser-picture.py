#!/usr/bin/env python3
"""The documentation's picture of the panel served to a browser: harrowPanel serves it headless,
headless chromium opens the page, and the window's contents are saved as PNG once the frame is
painted. Both arguments are needed, so that the tracked picture is only replaced on purpose:

    python3 scripts/browser-picture.py build/default docs/pictures/panel-in-browser.png

Needs chromium, chromium-driver and python3-selenium (scripts/install-deps.sh).
"""

import os
import re
import shutil
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

WATCHDOG_S = 60
# The 768 x 400 panel at 1:1 with a margin of the page's background around it.
WINDOW_SIZE = (960, 520)


def wait_for(condition, what):
    end = time.monotonic() + WATCHDOG_S
    while not condition():
        if time.monotonic() > end:
            sys.exit(f"browser-picture: no {what} within {WATCHDOG_S} s")
        time.sleep(0.05)


def main(build_dir, out):
    env = dict(os.environ, HARROW_HEADLESS="1")
    panel = subprocess.Popen([os.path.join(build_dir, "panel", "harrowPanel"), "--headless",
                              "--serve", "127.0.0.1:0"],
                             stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    driver = None
    try:
        url = None
        for line in panel.stderr:
            match = re.search(r"serving the panel at (http://\S+)", line)
            if match:
                url = match.group(1)
                break
        if url is None:
            sys.exit("browser-picture: harrowPanel ended without serving the panel")

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for argument in ["--headless=new", "--force-device-scale-factor=1", "--hide-scrollbars"]:
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
        driver = webdriver.Chrome(service=service, options=options)
        # The window's size includes what chromium keeps for itself: the page's own is set.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": WINDOW_SIZE[0], "height": WINDOW_SIZE[1], "deviceScaleFactor": 1,
            "mobile": False})
        driver.get(url)
        wait_for(lambda: driver.execute_script(
            "return window.harrowViewer && window.harrowViewer.framesPainted > 0"), "painted frame")
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        if not driver.save_screenshot(out):
            sys.exit(f"browser-picture: cannot write {out}")
        print(f"browser picture written to {out}")
    finally:
        if driver is not None:
            driver.quit()
        panel.terminate()
        panel.wait(timeout=WATCHDOG_S)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR OUT.png   (for the documentation: "
                 f"{sys.argv[0]} build/default docs/pictures/panel-in-browser.png)")
    main(sys.argv[1], sys.argv[2])
