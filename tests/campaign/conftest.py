"""harrowCampaign driven from outside: campaign files written into a test's folder, the build's
launcher run on them as a process, its status, stderr, reports and files read back.

Every run is bounded by a watchdog of minutes that turns a hang into a failure; no test waits
for a fixed time.
"""

import os
import subprocess
import textwrap
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest

WATCHDOG_S = 300


def pytest_addoption(parser):
    parser.addoption("--harrow-campaign", help="the harrowCampaign program (the build's launcher)")
    parser.addoption("--harrow-sim", help="the harrowSim program of the same build")


def _program(config, option):
    path = config.getoption(option)
    if not path:
        pytest.fail(f"{option}=PATH is needed (CTest passes the build's programs)")
    return path


@pytest.fixture(scope="session")
def harrow_campaign(pytestconfig):
    return _program(pytestconfig, "--harrow-campaign")


@pytest.fixture(scope="session")
def harrow_sim(pytestconfig):
    return _program(pytestconfig, "--harrow-sim")


class CampaignFolder:
    """A folder holding one campaign file (campaign.toml) and whatever it refers to."""

    def __init__(self, folder, program):
        self.folder = Path(folder)
        self.program = program
        self.path = self.folder / "campaign.toml"

    def write(self, text, name="campaign.toml"):
        path = self.folder / name
        path.write_text(textwrap.dedent(text).lstrip(), encoding="utf-8")
        return path

    def run(self, *arguments, campaign=None):
        """harrowCampaign COMMAND CAMPAIGN [options]: arguments[0] is the command."""
        command = [self.program, arguments[0], str(campaign or self.path), *arguments[1:]]
        environment = dict(os.environ, LP_NUM_THREADS="1", HARROW_HEADLESS="1")
        try:
            return subprocess.run(command, capture_output=True, text=True, cwd=self.folder,
                                  env=environment, timeout=WATCHDOG_S)
        except subprocess.TimeoutExpired:
            pytest.fail(f"harrowCampaign did not end within {WATCHDOG_S} s: {command}")

    def junit(self, path=None):
        """{scenario: (status, message, text, system-err)} of a JUnit report."""
        root = ElementTree.parse(path or self.folder / "results" / "junit.xml").getroot()
        cases = {}
        for case in root.iter("testcase"):
            name = case.get("name")
            assert name not in cases, f"{name} is reported twice"
            status, message, text = "passed", "", ""
            for kind, label in (("failure", "failed"), ("error", "error")):
                element = case.find(kind)
                if element is not None:
                    status, message, text = label, element.get("message"), element.text or ""
            err = case.find("system-err")
            cases[name] = (status, message, text, err.text if err is not None else "")
        return cases


@pytest.fixture
def campaign(tmp_path, harrow_campaign):
    return CampaignFolder(tmp_path, harrow_campaign)


def statuses(cases):
    return {name: case[0] for name, case in cases.items()}
