"""A scenario's own faults fail that scenario alone, with the reason and harrowSim's stderr: a
model that crashes harrowSim, a run that hangs past its time limit, a model that does not exist,
a harrowSim program that cannot be started. The other scenarios pass."""

import contextlib
import os
import signal
import subprocess
import time

import pytest

from conftest import WATCHDOG_S, statuses

# A "model" whose loading crashes harrowSim: dlopen runs its constructor.
_CRASHING_MODEL = r"""
#include <signal.h>
#include <stdio.h>
__attribute__((constructor)) static void crash_on_load(void) {
  fputs("crashing model: loaded, now crashing\n", stderr);
  fflush(stderr);
  raise(SIGSEGV);
}
"""


@pytest.fixture
def crashing_model(tmp_path):
    source = tmp_path / "crash.c"
    source.write_text(_CRASHING_MODEL)
    library = tmp_path / "Crashing__Model.so"
    compiler = os.environ.get("CC", "cc")
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(library), str(source)], check=True,
                   timeout=120)
    return library


def _processes_mentioning(text):
    """Processes whose command line holds `text`: what a stopped run may have left behind."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as stream:
                command = stream.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if text in command:
            found.append(f"{pid}: {command}")
    return found


@pytest.mark.parametrize("workers", ["0", "2"], ids=["in-process", "local-cluster"])
def test_each_fault_fails_its_scenario_alone(campaign, crashing_model, workers):
    campaign.write(f"""
        [defaults]
        model = "Gyrex__Gyrex"
        set = {{ joystickCmd = 12, onButtonIsPressed = true }}
        cycles = 3

        [[scenario]]
        name = "before"
        values = [{{ variable = "gyrex", value = 12 }}]

        [[scenario]]
        name = "crash"
        model = "{crashing_model}"

        [[scenario]]
        name = "hang"
        panel = "harrowPanel.fmu"
        cycles = 1000000000
        time_limit = 3

        [[scenario]]
        name = "no-model"
        model = "No__Such_Model"

        [[scenario]]
        name = "no-program"
        harrow_sim = "./not-built/harrowSim"

        [[scenario]]
        name = "after"
        panel = "harrowPanel.fmu"
        connect = ["gyrex=panel.scaleAngle"]
        values = [{{ variable = "panel.scaleAngle", value = 12 }}]
    """)
    result = campaign.run("run", "--workers", workers)
    assert result.returncode == 1, result.stderr
    cases = campaign.junit()
    assert statuses(cases) == {"before": "passed", "crash": "error", "hang": "error",
                               "no-model": "error", "no-program": "error", "after": "passed"}

    status, message, text, stderr = cases["crash"]
    # The address sanitizer's build catches the segmentation fault and aborts after its report.
    assert message in ("harrowSim crashed (SIGSEGV)", "harrowSim crashed (SIGABRT)")
    assert "crashing model: loaded, now crashing" in stderr

    status, message, text, stderr = cases["hang"]
    assert message == "harrowSim ran past the time limit of 3 s and was stopped"
    assert not _processes_mentioning(str(campaign.folder / "results" / "scenarios" / "hang")), \
        "the run stopped for its time limit is still there"

    status, message, text, stderr = cases["no-model"]
    assert message.startswith("harrowSim ended with status 1: harrowSim: no model "
                              "No__Such_Model.so: looked in ")
    assert "No__Such_Model.so" in stderr

    status, message, text, stderr = cases["no-program"]
    assert message.startswith(f"harrowSim cannot be started ({campaign.folder}/not-built/"
                              "harrowSim): ")

    # The report says the same, and the summary counts them.
    assert "6 scenarios, 2 passed, 0 failed, 4 errors" in result.stdout
    page = (campaign.folder / "results" / "report.html").read_text()
    assert "crashing model: loaded, now crashing" in page
    # Without a terminal, each scenario that did not pass is one line of the log.
    assert "ERROR hang: harrowSim ran past the time limit of 3 s" in result.stderr


def _wait_for(condition, what, timeout=60):
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            what = what() if callable(what) else what
            pytest.fail(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


@pytest.mark.parametrize("workers", ["0", "1"], ids=["in-process", "local-cluster"])
def test_a_stopped_campaign_leaves_no_harrowsim(campaign, workers):
    campaign.write("""
        [[scenario]]
        name = "endless"
        model = "Gyrex__Gyrex"
        panel = "harrowPanel.fmu"
        cycles = 1000000000
    """)
    folder = str(campaign.folder / "results" / "scenarios" / "endless")
    runner = subprocess.Popen([campaign.program, "run", str(campaign.path), "--workers", workers],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=dict(os.environ, LP_NUM_THREADS="1", HARROW_HEADLESS="1"))
    try:
        _wait_for(lambda: _processes_mentioning(folder), "harrowSim to start")
        runner.terminate()
        runner.wait(timeout=WATCHDOG_S)
        _wait_for(lambda: not _processes_mentioning(folder),
                  lambda: f"harrowSim to end with the campaign: {_processes_mentioning(folder)}")
    finally:
        runner.kill()
        runner.wait()
        for process in _processes_mentioning(folder):  # what a failure left: not the next test's
            with contextlib.suppress(ProcessLookupError):
                os.kill(int(process.split(":")[0]), signal.SIGKILL)
