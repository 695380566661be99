"""Campaigns on Dask: the local cluster harrowCampaign starts by default, and a real scheduler
with two workers (Debian's `dask scheduler` and `dask worker` on 127.0.0.1, started here with
bounded lifetimes), one of which is killed while it runs a scenario.

The campaign has passing, failing and broken scenarios, so that its JUnit report says something
about each one; the report of the run on the scheduler must list each scenario exactly once and
say the same as the local run's.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import psutil
import pytest

from conftest import WATCHDOG_S, CampaignFolder

PACKAGE_DIR = Path(__file__).resolve().parents[2] / "tools" / "campaign"
# The held commands: gyrex is the command limited to +-25; failsoft from |rate| >= 25. Steps of
# 1/8 print exactly in the model's five digits. `make soak` asks for hundreds of scenarios.
SCENARIOS = int(os.environ.get("HARROW_CAMPAIGN_SCENARIOS", "32"))
COMMANDS = [-40.0 + (20 * i % 641) * 0.125 for i in range(SCENARIOS)]
# The scheduler and workers end by themselves after this, whatever happens to the test.
LIFETIME_S = 240 + SCENARIOS
# Scenarios whose expectation is wrong (a failure) and whose model does not exist (an error).
BROKEN = {"wrong-gyrex": "failed", "wrong-mode": "failed", "no-model": "error"}


def _expected(command):
    rate = max(-25.0, min(25.0, command))
    return rate, "Gyrex::failsoft" if abs(rate) >= 25 else "Gyrex::nominal"


def _write_campaign(folder):
    lines = ['[campaign]\nname = "cluster"\ntime_limit = 60\n',
             '[defaults]\nmodel = "Gyrex__Gyrex"\npanel = "harrowPanel.fmu"\ncycles = 20\n'
             'connect = ["gyrex=panel.scaleAngle", "mode=panel.mode"]\n']
    for index, command in enumerate(COMMANDS):
        rate, mode = _expected(command)
        lines.append(f'[[scenario]]\nname = "held-{index:03d}"\n'
                     f"set = {{ joystickCmd = {command!r}, onButtonIsPressed = true }}\n"
                     f'values = [{{ variable = "gyrex", value = {rate!r}, abs = 1e-9 }},\n'
                     f'          {{ variable = "mode", value = "{mode}" }},\n'
                     f'          {{ variable = "panel.scaleAngle", value = {rate!r}, '
                     'rel = 1e-6 }]\n')
    lines.append('[[scenario]]\nname = "wrong-gyrex"\nset = { joystickCmd = 10.0, '
                 'onButtonIsPressed = true }\nvalues = [{ variable = "gyrex", value = 11.0 }]\n')
    lines.append('[[scenario]]\nname = "wrong-mode"\nset = { joystickCmd = 30.0, '
                 'onButtonIsPressed = true }\nvalues = [{ variable = "mode", '
                 'value = "Gyrex::nominal" }]\n')
    lines.append('[[scenario]]\nname = "no-model"\nmodel = "no/such/model.so"\n'
                 'values = [{ variable = "gyrex", value = 0.0 }]\n')
    (folder / "campaign.toml").write_text("\n".join(lines), encoding="utf-8")


def _report(path):
    """Each testcase of a JUnit report without its times, in the report's order."""
    root = ElementTree.parse(path).getroot()
    cases = []
    for case in root.iter("testcase"):
        outcome = [(child.tag, child.get("message"), child.text) for child in case]
        cases.append((case.get("classname"), case.get("name"), outcome))
    return cases


def _statuses(cases):
    kinds = {"failure": "failed", "error": "error"}
    return {name: next((kinds[tag] for tag, _, _ in outcome if tag in kinds), "passed")
            for _, name, outcome in cases}


@pytest.fixture(scope="module")
def cluster_campaign(tmp_path_factory, harrow_campaign):
    folder = tmp_path_factory.mktemp("cluster")
    _write_campaign(folder)
    return CampaignFolder(folder, harrow_campaign)


@pytest.fixture(scope="module")
def local_run(cluster_campaign):
    """The campaign on harrowCampaign's own local cluster of two workers. The run on the
    scheduler writes into the same output folder after it, so that paths in the reports are
    the same."""
    junit = cluster_campaign.folder / "local.xml"
    run = cluster_campaign.run("run", "--workers", "2", "--junit", str(junit))
    return run, junit


def test_local_cluster_reports_each_scenario_with_its_outcome(local_run):
    run, junit = local_run
    assert run.returncode == 1, run.stderr
    cases = _report(junit)
    names = [name for _, name, _ in cases]
    assert len(names) == len(set(names)) == len(COMMANDS) + len(BROKEN)
    expected = {f"held-{index:03d}": "passed" for index in range(len(COMMANDS))} | BROKEN
    assert _statuses(cases) == expected
    assert f"{len(expected)} scenarios, {len(COMMANDS)} passed, 2 failed, 1 errors" in run.stdout


def _dask_command(name):
    """Debian's `dask scheduler` / `dask worker`, by the program beside this python."""
    dask = Path(sys.executable).with_name("dask")
    if dask.exists():
        return [str(dask), name]
    found = shutil.which("dask")
    if found:
        return [found, name]
    return [sys.executable, "-m", f"distributed.cli.dask_{name}"]


def _wait_for(condition, what, process=None):
    """Polls condition() until it is true; a watchdog turns a hang into a failure."""
    deadline = time.monotonic() + WATCHDOG_S
    while not condition():
        if process is not None and process.poll() is not None:
            pytest.fail(f"{what}: the process ended first with status {process.returncode}")
        if time.monotonic() > deadline:
            pytest.fail(f"{what}: not within {WATCHDOG_S} s")
        time.sleep(0.01)


class DaskCluster:
    """A scheduler and two workers of one thread each, on 127.0.0.1, in their own folder."""

    def __init__(self, folder, allowed_failures=3):
        self.folder = folder
        self.scheduler_file = folder / "scheduler.json"
        # No byte code of the package written into the source tree by the workers.
        # allowed_failures: the workers that may die under one task before it is given up.
        self.environment = dict(os.environ, PYTHONPATH=str(PACKAGE_DIR), LP_NUM_THREADS="1",
                                HARROW_HEADLESS="1", PYTHONDONTWRITEBYTECODE="1",
                                DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES=str(
                                    allowed_failures))
        self.processes = []
        # `timeout` bounds the scheduler; the workers bound themselves with --lifetime.
        self.scheduler = self._start(
            "scheduler", ["timeout", "-s", "KILL", str(LIFETIME_S)] +
            _dask_command("scheduler") +
            ["--host", "127.0.0.1", "--port", "0", "--dashboard-address", "127.0.0.1:0",
             "--scheduler-file", str(self.scheduler_file)])
        _wait_for(self._read_address, "the scheduler's address in its file", self.scheduler)
        self.workers = [self._start(f"worker-{index}", _dask_command("worker") + [
            "--scheduler-file", str(self.scheduler_file), "--host", "127.0.0.1",
            "--nthreads", "1", "--no-nanny", "--dashboard-address", "127.0.0.1:0",
            "--name", f"worker-{index}",
            "--lifetime", f"{LIFETIME_S}s", "--death-timeout", "60",
            "--local-directory", str(folder / f"worker-{index}")]) for index in range(2)]
        for index, worker in enumerate(self.workers):
            log = folder / f"worker-{index}.log"
            _wait_for(lambda: "Registered to" in log.read_text(errors="replace"),
                      f"worker-{index} joining the scheduler", worker)

    def _read_address(self):
        """The scheduler's address once its file is written whole."""
        try:
            self.address = json.loads(self.scheduler_file.read_text())["address"]
        except (OSError, ValueError, KeyError):
            return False
        return True

    def _start(self, name, command):
        with open(self.folder / f"{name}.log", "wb") as log:
            # A session of its own: the scheduler is `timeout` and its child, ended together.
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       env=self.environment, cwd=self.folder,
                                       start_new_session=True)
        self.processes.append(process)
        return process

    def close(self):
        for process in self.processes:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()


@pytest.fixture
def dask_cluster(tmp_path, request):
    cluster = DaskCluster(tmp_path, **getattr(request, "param", {}))
    yield cluster
    cluster.close()


def _harrow_sims(process):
    """The harrowSim processes a worker is running now (its children)."""
    try:
        return {child.pid for child in process.children()
                if child.name().startswith("harrowSim")}
    except psutil.NoSuchProcess:
        return set()


def _run_killing_a_worker(campaign_folder, cluster, folder):
    """The campaign on the cluster, worker-0 killed while it runs its third scenario (it has
    finished two); the campaign's process and its JUnit report's test cases."""
    junit = folder / "scheduler.xml"
    command = [campaign_folder.program, "run", str(campaign_folder.path),
               "--scheduler", cluster.address, "--junit", str(junit)]
    environment = dict(os.environ, LP_NUM_THREADS="1", HARROW_HEADLESS="1")
    campaign = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, env=environment, cwd=folder)
    try:
        victim = psutil.Process(cluster.workers[0].pid)
        seen = set()

        def third_scenario_running():
            running = _harrow_sims(victim)
            seen.update(running)
            return len(seen) >= 3 and running

        _wait_for(third_scenario_running, "worker-0 running its third scenario", campaign)
        cluster.workers[0].kill()
        assert cluster.workers[0].wait() < 0
        try:
            campaign.stdout_text, campaign.stderr_text = campaign.communicate(timeout=WATCHDOG_S)
        except subprocess.TimeoutExpired:
            pytest.fail(f"the campaign did not end within {WATCHDOG_S} s of the kill")
    finally:
        if campaign.poll() is None:
            campaign.kill()
            campaign.wait()
    assert cluster.workers[1].poll() is None, "the surviving worker ended"
    assert campaign.returncode == 1, campaign.stderr_text
    assert f"on {cluster.address}" in campaign.stdout_text
    cases = _report(junit)
    names = [name for _, name, _ in cases]
    assert sorted(names) == sorted(set(names))
    assert len(names) == len(COMMANDS) + len(BROKEN)
    return cases


def test_scheduler_with_a_worker_killed_reports_each_scenario_once(local_run, cluster_campaign,
                                                                   dask_cluster, tmp_path):
    cases = _run_killing_a_worker(cluster_campaign, dask_cluster, tmp_path)
    # The scenario that was running on the dead worker ran again on the other: the same
    # outcomes and messages as on the local cluster, scenario by scenario.
    assert cases == _report(local_run[1])


@pytest.mark.parametrize("dask_cluster", [{"allowed_failures": 0}], indirect=True)
def test_scenario_given_up_after_its_worker_died_is_an_error_alone(local_run, cluster_campaign,
                                                                   dask_cluster, tmp_path):
    cases = _run_killing_a_worker(cluster_campaign, dask_cluster, tmp_path)
    local = _report(local_run[1])
    # The dead worker held the scenario it ran and at most one the scheduler queued on it
    # (worker-saturation 1.1 of one thread): those alone became errors, each once.
    changed = [case for case, before in zip(cases, local) if case != before]
    assert 1 <= len(changed) <= 2, changed
    for _, name, outcome in changed:
        assert _statuses(local)[name] == "passed"
        assert [tag for tag, _, _ in outcome] == ["error"]
        assert "workers running this scenario died" in outcome[0][1]
