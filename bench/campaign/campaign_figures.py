#!/usr/bin/python3
"""Figures of harrowCampaign on this machine.

1. Throughput: a campaign of SCENARIOS scenarios (the rate model and the panel FMU, a command
   held for 30 cycles, four values and the last frame checked) run on the local Dask cluster
   with 1 and with 2 worker processes: scenarios per minute, from the call to the last result
   (the cluster's start included) and without the start, and the ratio of 2 workers to 1.
2. Overhead: the same harrowSim commands run one after the other straight from this script
   (what the runner wraps) against the campaign with 1 worker: per scenario, harrowSim's own
   wall time, the task's extra (its files, the value and picture comparisons), the scheduling
   (the rest of the wall time but the cluster's start) and the reports; the runner's overhead
   as a share of the harrowSim run.
3. The ceiling of scheduling: EMPTY tasks that do nothing through run_all on the local cluster
   with 2 workers (tasks per second the scheduler and this process pass), and the size of a
   pickled passed result, for the estimate of a campaign on many machines.

    campaign_figures.py BUILD_DIR [SCENARIOS] [EMPTY]
"""

import pickle
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "campaign"))

from harrow_campaign import campaign as campaign_file  # noqa: E402
from harrow_campaign import execution, reports, scenario_run, values  # noqa: E402


def write_campaign(folder, count):
    lines = ['[campaign]\nname = "figures"\n',
             '[defaults]\nmodel = "Gyrex__Gyrex"\npanel = "harrowPanel.fmu"\ncycles = 30\n'
             'connect = ["gyrex=panel.scaleAngle", "mode=panel.mode", '
             '"leftWarning=panel.leftWarning", "rightWarning=panel.rightWarning"]\n'
             'picture = { pixels = 64, levels = 32 }\n']
    for index in range(count):
        command = -40.0 + (20 * index % 641) * 0.125
        lines.append(f'[[scenario]]\nname = "held-{index:04d}"\n'
                     f"set = {{ joystickCmd = {command!r}, onButtonIsPressed = true }}\n"
                     'values = [{ variable = "gyrex" }, { variable = "mode" }, '
                     '{ variable = "leftWarning" }, { variable = "rightWarning" }]\n')
    path = folder / "campaign.toml"
    path.write_text("\n".join(lines), encoding="utf-8")
    return path


def tasks_of(path, harrow_sim, checking=True):
    campaign = campaign_file.load(path)
    recorded = values.read_store(campaign.values_file)
    return campaign, [scenario_run.make_task(campaign, scenario, harrow_sim, recorded, checking)
                      for scenario in campaign.scenarios]


def record(path, harrow_sim):
    """The expected values and pictures, as `harrowCampaign record` writes them."""
    campaign, tasks = tasks_of(path, harrow_sim, checking=False)
    results = execution.run_all(tasks, workers=2)
    store = {}
    for scenario, result in zip(campaign.scenarios, results):
        assert result.status == "passed", (result.name, result.reasons)
        for value in scenario.values:
            store[(scenario.name, value.variable, value.at)] = \
                result.values[scenario_run.value_key(value.variable, value.at)]
        scenario.picture.file.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(result.actual_picture, scenario.picture.file)
    values.write_store(campaign.values_file, store)


def campaign_run(path, harrow_sim, workers):
    campaign, tasks = tasks_of(path, harrow_sim)
    first = []
    start = time.monotonic()
    results = execution.run_all(tasks, workers=workers,
                                on_result=lambda _: first or first.append(time.monotonic()))
    wall = time.monotonic() - start
    failed = [result.name for result in results if result.status != "passed"]
    assert not failed, failed
    report_start = time.monotonic()
    reports.write_junit(campaign.output / "junit.xml", campaign.name, results, wall)
    reports.write_html(campaign.output / "report.html", campaign.name, results, wall, "")
    report_seconds = time.monotonic() - report_start
    return {"wall": wall, "first": first[0] - start, "results": results,
            "reports": report_seconds}


def bare_runs(tasks):
    """Each task's harrowSim command alone, one after the other: what the runner wraps."""
    import os

    seconds = []
    for task in tasks:
        folder = Path(task.folder)
        folder.mkdir(parents=True, exist_ok=True)
        start = time.monotonic()
        subprocess.run(task.command, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, cwd=folder, env=dict(os.environ,
                                                                       **task.environment))
        seconds.append(time.monotonic() - start)
    return seconds


def nothing(task):
    return task


def scheduling_ceiling(count):
    first = []
    execution.run_all(range(count), workers=2, function=nothing,
                      on_result=lambda _: first or first.append(time.monotonic()))
    return (count - 1) / (time.monotonic() - first[0])


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build/default").resolve()
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    empty = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    harrow_sim = str(build / "tools" / "harrowsim" / "harrowSim")
    with tempfile.TemporaryDirectory(prefix="campaign-figures-") as temporary:
        path = write_campaign(Path(temporary), count)
        record(path, harrow_sim)
        runs = {workers: campaign_run(path, harrow_sim, workers) for workers in (1, 2)}
        _, tasks = tasks_of(path, harrow_sim)
        bare = bare_runs(tasks)
        result_bytes = statistics.mean(len(pickle.dumps(result)) for result in
                                       runs[2]["results"])
    ceiling = scheduling_ceiling(empty)

    print(f"{count} scenarios: the rate model and the panel FMU, 30 cycles, 4 values and a "
          "picture each")
    rates = {}
    for workers, run in runs.items():
        rates[workers] = 60 * count / run["wall"]
        steady = 60 * (count - 1) / (run["wall"] - run["first"])
        print(f"{workers} worker(s): {run['wall']:.1f} s, {rates[workers]:.0f} scenarios/min "
              f"({steady:.0f}/min after the first result, {run['first']:.2f} s)")
    print(f"ratio 2 workers / 1: {rates[2] / rates[1]:.2f}")

    one = runs[1]
    sim = [result.sim_seconds for result in one["results"]]
    task = [result.task_seconds for result in one["results"]]
    bare_mean = statistics.mean(bare)
    sim_mean = statistics.mean(sim)
    task_extra = statistics.mean(t - s for t, s in zip(task, sim))
    scheduling = (one["wall"] - one["first"] - sum(task[1:])) / (count - 1)
    reporting = one["reports"] / count
    overhead = task_extra + scheduling + reporting
    print(f"harrowSim alone, one after the other: {bare_mean * 1000:.1f} ms per scenario "
          f"(median {statistics.median(bare) * 1000:.1f} ms)")
    print(f"in the campaign, 1 worker: harrowSim {sim_mean * 1000:.1f} ms, the task's files "
          f"and comparisons {task_extra * 1000:.1f} ms, scheduling {scheduling * 1000:.1f} ms, "
          f"reports {reporting * 1000:.1f} ms per scenario")
    print(f"the runner's overhead: {overhead * 1000:.1f} ms per scenario, "
          f"{100 * overhead / bare_mean:.1f} % of the harrowSim run; the cluster's start: "
          f"{one['first'] - task[0]:.2f} s once per campaign")
    print(f"scheduling ceiling: {ceiling:.0f} empty tasks per second through run_all "
          f"({empty} tasks, 2 workers); a passed scenario's result is {result_bytes:.0f} bytes "
          "pickled")


if __name__ == "__main__":
    main()
