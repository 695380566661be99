#!/usr/bin/python3
"""The documentation's picture of a failed picture in harrowCampaign's HTML report: the example
campaign is copied, one expected picture replaced by another scenario's (cmd+20 is given the
picture of cmd+15), the copy run, and headless chromium opens the report from disk and saves the
failed scenario's section (its reason; expected, actual and difference side by side) as PNG.
Both arguments are needed, so that the tracked picture is only replaced on purpose:

    /usr/bin/python3 scripts/campaign-report-picture.py build/default \
        docs/pictures/campaign-report-failure.png

Needs chromium, chromium-driver, python3-selenium, python3-distributed and python3-pil
(scripts/install-deps.sh).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

WATCHDOG_S = 300
SOURCE = Path(__file__).resolve().parents[1]
CHANGED, REPLACEMENT = "cmd+20", "cmd+15"
# Wide enough for the three 768-pixel pictures side by side.
WINDOW_SIZE = (2420, 1400)


def run_campaign(build_dir, folder):
    shutil.copytree(SOURCE / "examples" / "campaign", folder, ignore=shutil.ignore_patterns(
        "results"))
    expected = folder / "expected"
    shutil.copyfile(expected / f"{REPLACEMENT}.png", expected / f"{CHANGED}.png")
    launcher = build_dir / "tools" / "campaign" / "harrowCampaign"
    command = [str(launcher)] if launcher.exists() else [
        sys.executable, "-m", "harrow_campaign", "--harrow-sim",
        str(build_dir / "tools" / "harrowsim" / "harrowSim")]
    environment = dict(os.environ, LP_NUM_THREADS="1", HARROW_HEADLESS="1",
                       PYTHONPATH=str(SOURCE / "tools" / "campaign"))
    run = subprocess.run(command + ["run", str(folder / "campaign.toml")], env=environment,
                         capture_output=True, text=True, timeout=WATCHDOG_S)
    print(run.stdout, end="")
    if run.returncode != 1:
        sys.exit(f"campaign-report-picture: the changed campaign ended with status "
                 f"{run.returncode}, not 1 (one failure):\n{run.stderr}")
    return folder / "results" / "report.html"


def screenshot(page, out):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ["--headless=new", "--force-device-scale-factor=1", "--hide-scrollbars"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": WINDOW_SIZE[0], "height": WINDOW_SIZE[1], "deviceScaleFactor": 1,
            "mobile": False})
        driver.get(page.as_uri())
        end = time.monotonic() + WATCHDOG_S
        while driver.execute_script("return document.readyState") != "complete" or \
                not driver.execute_script("return Array.from(document.images).every("
                                          "i => i.complete && i.naturalWidth > 0)"):
            if time.monotonic() > end:
                sys.exit(f"campaign-report-picture: the report did not load within "
                         f"{WATCHDOG_S} s")
            time.sleep(0.05)
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        section = driver.find_element(By.ID, CHANGED)
        driver.execute_script("arguments[0].scrollIntoView()", section)
        if not section.screenshot(str(out)):
            sys.exit(f"campaign-report-picture: cannot write {out}")
    finally:
        driver.quit()


def main(build_dir, out):
    with tempfile.TemporaryDirectory(prefix="campaign-report-") as temporary:
        page = run_campaign(Path(build_dir).resolve(), Path(temporary) / "campaign")
        screenshot(page, out)
    print(f"report picture written to {out}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR OUT.png   (for the documentation: "
                 f"{sys.argv[0]} build/default docs/pictures/campaign-report-failure.png)")
    main(sys.argv[1], sys.argv[2])
