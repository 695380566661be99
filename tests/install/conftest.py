"""harrow as its users get it: installed into a prefix with `cmake --install`, packaged, and used
from there with the build tree out of reach.

The session installs the build once into a temporary prefix; tests that change the layout (move
it, hide the build) work on copies of their own.
"""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

WATCHDOG_S = 120


def pytest_addoption(parser):
    parser.addoption("--build-dir", help="the build tree whose install is tested")
    parser.addoption("--source-dir", help="the source tree of that build")


def _folder(config, option):
    path = config.getoption(option)
    if not path:
        pytest.fail(f"{option}=DIR is needed (CTest passes the build's folders)")
    return Path(path).resolve()


@pytest.fixture(scope="session")
def build_dir(pytestconfig):
    return _folder(pytestconfig, "--build-dir")


@pytest.fixture(scope="session")
def source_dir(pytestconfig):
    return _folder(pytestconfig, "--source-dir")


def run(command, **kwargs):
    """Runs a command under the watchdog; its output is text. Fails the test with the command's
    output when it cannot start or does not end in time."""
    kwargs.setdefault("capture_output", True)
    kwargs.setdefault("text", True)
    kwargs.setdefault("timeout", WATCHDOG_S)
    try:
        return subprocess.run([str(c) for c in command], **kwargs)
    except subprocess.TimeoutExpired as timeout:
        pytest.fail(f"{command} did not end within {WATCHDOG_S} s:\n{timeout.stdout}\n{timeout.stderr}")


def install(build, prefix):
    """`cmake --install BUILD --prefix PREFIX`, as a user types it."""
    result = run(["cmake", "--install", build, "--prefix", prefix])
    assert result.returncode == 0, f"cmake --install failed:\n{result.stdout}\n{result.stderr}"
    return prefix


@pytest.fixture(scope="session")
def outside_folder():
    """A fresh folder outside the source and build trees (the tests' own folders are in the build
    tree, which some tests hide), removed at the end of the session."""
    folders = []

    def make(name):
        folders.append(Path(tempfile.mkdtemp(prefix=f"harrow-{name}-")))
        return folders[-1]

    yield make
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture(scope="session")
def installed_prefix(build_dir, outside_folder):
    """The build installed once for the session, in a folder outside the build tree. Read-only
    for the tests: copy it before changing anything in it."""
    return install(build_dir, outside_folder("installed") / "prefix")


def user_environment(**extra):
    """The environment of a user who has harrow only where it was installed: no harrow variable,
    no library path, a PATH of the system's folders only."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("HARROW_") and k not in ("LD_LIBRARY_PATH", "PYTHONPATH")}
    env["PATH"] = "/usr/local/bin:/usr/bin:/bin"
    env["LP_NUM_THREADS"] = "1"
    env.update({k: str(v) for k, v in extra.items()})
    return env


def copy_tree(source, destination):
    shutil.copytree(source, destination, symlinks=True)
    return destination
