"""One scenario's run: harrowSim headless and fast in its own process under a time limit, then
its values and last frame compared with what is expected.

`ScenarioTask` and `ScenarioResult` are plain picklable data with absolute paths, and
`run_task` is a top-level function, so that a task runs the same in this process, in a worker
process of the local cluster or on another machine that sees the same paths.
"""

import ctypes
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import traceback
from dataclasses import dataclass, field
from pathlib import Path

from . import pictures, values

# The end of harrowSim's stderr kept in a result: enough for the reason of a failure, bounded so
# that a run that floods it does not swell the reports.
_STDERR_KEPT = 16000


@dataclass
class ScenarioTask:
    name: str
    command: list  # harrowSim and its arguments
    environment: dict  # added to the worker's environment
    folder: str  # the scenario's own output folder
    time_limit: float  # seconds
    # (variable, at, cycle, time, expected or None, abs, rel) of each value expectation
    values: list = field(default_factory=list)
    picture: str | None = None  # the expected PNG
    pixels: int = 0
    levels: int = 0
    # False when recording: the run only collects the values and the frame.
    checking: bool = True


@dataclass
class ScenarioResult:
    name: str
    status: str  # "passed", "failed" (an expectation not met) or "error" (the run failed)
    reasons: list = field(default_factory=list)
    stderr: str = ""
    sim_seconds: float = 0.0  # harrowSim's wall time
    task_seconds: float = 0.0  # the whole task's: the run, its comparisons and files
    actual_picture: str | None = None  # the last frame, kept when recorded or not matched
    expected_picture: str | None = None
    diff_picture: str | None = None
    values: dict = field(default_factory=dict)  # "variable @ at" -> the text harrowSim printed
    checks: int = 0  # expectations checked
    worker: str = ""  # host:pid that ran it


VALUES_CSV = "values.csv"
SNAPSHOT_BMP = "snapshot.bmp"
ACTUAL_PNG = "actual.png"
DIFF_PNG = "diff.png"


def value_key(variable, at):
    return f"{variable} @ {at}"


def make_task(campaign, scenario, harrow_sim, recorded=None, checking=True):
    """The task of one scenario of a loaded campaign; `harrow_sim` is the program used unless
    the campaign or the scenario names another; `recorded` holds the recorded values."""
    recorded = recorded or {}
    folder = campaign.output / "scenarios" / scenario.name
    program = scenario.harrow_sim or campaign.harrow_sim or harrow_sim
    command = [program, scenario.model]
    if scenario.panel:
        command += ["--panel", scenario.panel, "--fast", "--snapshot",
                    str(folder / SNAPSHOT_BMP)]
    if scenario.cycles is not None:
        command += ["--cycles", str(scenario.cycles)]
    if scenario.inputs is not None:
        command += ["--inputs", str(scenario.inputs)]
    for path, text in scenario.set:
        command += ["--set", f"{path}={text}"]
    for connection in scenario.connect:
        command += ["--connect", connection]
    if scenario.period_ms is not None:
        command += ["--period", str(scenario.period_ms)]
    if scenario.step is not None and scenario.is_fmu:
        command += ["--step", repr(scenario.step)]
    if scenario.real_format:
        command += ["--real-format", scenario.real_format]
    printed = list(dict.fromkeys(value.variable for value in scenario.values))
    if printed:
        command += ["--print", ",".join(printed)]
    command += ["--time", "--output", str(folder / VALUES_CSV)]

    environment = {"LP_NUM_THREADS": "1", "HARROW_HEADLESS": "1"}
    if campaign.models is not None:
        environment["HARROW_MODELS"] = str(campaign.models)

    expectations = []
    for value in scenario.values:
        expected = value.value
        if expected is None:
            expected = recorded.get((scenario.name, value.variable, value.at))
        expectations.append((value.variable, value.at, value.cycle, value.time, expected,
                             value.abs_tolerance, value.rel_tolerance))
    picture = scenario.picture
    return ScenarioTask(
        name=scenario.name, command=[str(part) for part in command], environment=environment,
        folder=str(folder), time_limit=scenario.time_limit, values=expectations,
        picture=str(picture.file) if picture else None,
        pixels=picture.pixels if picture else 0, levels=picture.levels if picture else 0,
        checking=checking)


def run_task(task):
    """Runs one scenario; a fault of the scenario is its result, never an exception."""
    start = time.monotonic()
    result = ScenarioResult(name=task.name, status="passed",
                            worker=f"{socket.gethostname()}:{os.getpid()}")
    try:
        _run(task, result)
    except Exception:  # a fault of this scenario's files: reported, the campaign goes on
        result.status = "error"
        result.reasons.append("the runner failed on this scenario:\n" + traceback.format_exc())
    result.task_seconds = time.monotonic() - start
    return result


def _fail(result, status, reason):
    # An error (the run itself failed) outranks a failed expectation.
    if result.status != "error":
        result.status = status
    result.reasons.append(reason)


def _run(task, result):
    folder = Path(task.folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name in (VALUES_CSV, SNAPSHOT_BMP, ACTUAL_PNG, DIFF_PNG, "stderr.txt"):
        (folder / name).unlink(missing_ok=True)

    if not _simulate(task, result, folder):
        return

    rows = None
    if task.values:
        try:
            rows = values.read_rows(folder / VALUES_CSV)
        except OSError as error:
            _fail(result, "error", f"harrowSim wrote no values: {error}")
    for variable, at, cycle, when, expected, abs_tolerance, rel_tolerance in task.values:
        if rows is None:
            break
        place = _Place(cycle, when)
        row, missing = values.find_row(rows, place)
        if row is None:
            _fail(result, "failed", f"{variable} @ {at}: {missing}")
            continue
        actual = row.get(variable)
        if actual is None:
            _fail(result, "error", f"{variable}: harrowSim printed no such column")
            continue
        result.values[value_key(variable, at)] = actual
        if not task.checking:
            continue
        result.checks += 1
        if expected is None:
            _fail(result, "failed", f"{variable} @ {at}: no expected value "
                                    "(harrowCampaign record writes it)")
            continue
        passed, explanation = values.compare(expected, actual, abs_tolerance, rel_tolerance)
        if not passed:
            _fail(result, "failed", f"{variable} @ {at}: {explanation}")

    if task.picture is not None:
        _check_picture(task, result, folder)


class _Place:
    def __init__(self, cycle, when):
        self.cycle = cycle
        self.time = when


_PR_SET_PDEATHSIG = 1


def _end_with_parent():
    """In the child before harrowSim starts: killed when the thread that started it ends, so
    that a runner or a Dask worker that is killed leaves no harrowSim running on."""
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _simulate(task, result, folder):
    """Runs harrowSim; False (with the reason) when it did not end well in time."""
    environment = dict(os.environ, **task.environment)
    stderr_path = folder / "stderr.txt"
    sim_start = time.monotonic()
    with open(stderr_path, "wb") as stderr, open(os.devnull, "wb") as stdout:
        try:
            # Its own session, so that a hang is ended with everything it started.
            process = subprocess.Popen(
                task.command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                env=environment, cwd=folder, start_new_session=True,
                preexec_fn=_end_with_parent if sys.platform.startswith("linux") else None)
        except OSError as error:
            _fail(result, "error", f"harrowSim cannot be started ({task.command[0]}): {error}")
            return False
        # A blocking wait with a timer that ends the run at its limit: wait(timeout=) polls with
        # sleeps of up to 50 ms, which each scenario would add to its time.
        limit_passed = threading.Event()

        def stop_at_limit():
            if process.returncode is None:  # not one that ended as the limit passed
                limit_passed.set()
                _kill_group(process)

        timer = threading.Timer(task.time_limit, stop_at_limit)
        timer.start()
        try:
            status = process.wait()
        except BaseException:  # Ctrl-C or a cancelled task: the run goes with it
            _end(process)
            raise
        finally:
            timer.cancel()
        if limit_passed.is_set():
            status = None
    result.sim_seconds = time.monotonic() - sim_start
    result.stderr = _tail(stderr_path)
    if status is None:
        _fail(result, "error", f"harrowSim ran past the time limit of {task.time_limit:g} s "
                               "and was stopped")
        return False
    if status < 0:
        try:
            name = signal.Signals(-status).name
        except ValueError:
            name = f"signal {-status}"
        _fail(result, "error", f"harrowSim crashed ({name})")
        return False
    if status != 0:
        said = [line for line in result.stderr.splitlines() if line.strip()]
        _fail(result, "error", f"harrowSim ended with status {status}" +
              (f": {said[-1].strip()}" if said else ""))
        return False
    return True


def _kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _end(process):
    _kill_group(process)
    process.wait()


def _tail(path):
    data = path.read_bytes()
    text = data[-_STDERR_KEPT:].decode("utf-8", errors="replace")
    return text if len(data) <= _STDERR_KEPT else "...\n" + text


def _check_picture(task, result, folder):
    """The last frame against the expected picture. The frame is kept as actual.png when it is
    recorded or did not match; a frame that matched is not kept, which saves a PNG encoding
    (half the runner's own time per scenario) and the disk of thousands of frames."""
    snapshot = folder / SNAPSHOT_BMP
    if not snapshot.exists():
        _fail(result, "error", "harrowSim wrote no snapshot of the panel")
        return
    actual = pictures.load_rgb(snapshot)
    # The BMP is four times the PNG: it is never kept.
    snapshot.unlink()
    if task.checking:
        result.checks += 1
        result.expected_picture = task.picture
        if not Path(task.picture).exists():
            _fail(result, "failed", f"no expected picture {task.picture} "
                                    "(harrowCampaign record writes it)")
        else:
            comparison = pictures.compare(pictures.load_rgb(task.picture), actual, task.pixels,
                                          task.levels)
            if comparison.passed:
                return
            _fail(result, "failed", f"picture: {comparison.explanation}")
            if comparison.diff is not None:
                comparison.diff.save(folder / DIFF_PNG)
                result.diff_picture = str(folder / DIFF_PNG)
    # The fastest compression: half the time of the default for a file 18 % larger.
    actual.save(folder / ACTUAL_PNG, compress_level=1)
    result.actual_picture = str(folder / ACTUAL_PNG)
