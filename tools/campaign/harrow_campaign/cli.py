"""harrowCampaign: runs a campaign of harrowSim scenarios and checks their values and pictures.

Exit status: 0 when every scenario passed (or was recorded), 1 when one failed, 2 for a campaign
file that cannot be run (its file, line and what is wrong), a wrong command line, a cluster
that cannot be reached or reports that cannot be written.
"""

import argparse
import csv
import fnmatch
import os
import shutil
import sys
import time
from pathlib import Path

from . import campaign as campaign_file
from . import pictures, reports, scenario_run, values

_EPILOG = """\
Every scenario runs harrowSim headless and fast (HARROW_HEADLESS=1, LP_NUM_THREADS=1, --fast)
in a process of its own under the scenario's time limit. By default the scenarios run on a
local Dask cluster of one-thread worker processes, one per core; --scheduler uses an existing
Dask cluster instead, whose workers see this build and the campaign's files at the same paths.
--workers 0 runs them one after the other in this process, for debugging.

Exit status: 0 all passed, 1 a scenario failed, 2 a wrong campaign file or command line, a
cluster that cannot be reached or reports that cannot be written.

harrowCampaign COMMAND --help lists the options of a command.
"""


class _HelpFormatter(argparse.RawDescriptionHelpFormatter):
    """The description as written, and "Usage:" as harrow's other programs (and help2man, which
    makes the manual page's synopsis of it) have it."""

    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, "Usage: " if prefix is None else prefix)


def _parser(defaults):
    epilog = _EPILOG
    if defaults.get("models"):
        # Installed, the models and the display plug-in share one folder.
        folders = list(dict.fromkeys(
            str(defaults[key]) for key in ("models", "plugin", "fmus") if defaults.get(key)))
        epilog += (f"\nModels and panels named without a path are looked up by harrowSim: in "
                   f"$HARROW_MODELS (the\ncampaign's models), then in "
                   f"{', '.join(folders[:-1])}\nand {folders[-1]}.\n")
    parser = argparse.ArgumentParser(
        prog="harrowCampaign", description=__doc__.split("\n")[0], epilog=epilog,
        formatter_class=_HelpFormatter)
    parser.add_argument("--harrow-sim", default=defaults.get("harrow_sim"), metavar="PROGRAM",
                        help="the harrowSim program run when the campaign names none "
                             "(default: %(default)s)")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    def common(command):
        command.add_argument("campaign", metavar="CAMPAIGN.toml")
        command.add_argument("--output", metavar="DIR",
                             help="folder of the runs' files (default: the campaign's output, "
                                  "else results/ beside the campaign file)")
        command.add_argument("--only", action="append", metavar="PATTERN",
                             help="only the scenarios whose name matches (shell wildcards; "
                                  "repeatable)")
        command.add_argument("--workers", type=int, metavar="N",
                             help="worker processes of the local cluster (default: one per "
                                  "core; 0: in this process, one after the other, for "
                                  "debugging)")
        command.add_argument("--scheduler", metavar="tcp://HOST:PORT",
                             help="run on this existing Dask cluster")
        command.add_argument("--no-progress", action="store_true",
                             help="no progress bar, even on a terminal")

    run = commands.add_parser("run", help="run the scenarios and check their expectations",
                              formatter_class=_HelpFormatter)
    common(run)
    run.add_argument("--junit", metavar="FILE",
                     help="JUnit XML report (default: OUTPUT/junit.xml)")
    run.add_argument("--html", metavar="FILE",
                     help="one-page HTML report (default: OUTPUT/report.html)")

    record = commands.add_parser(
        "record", help="run the scenarios and write their expected values and pictures",
        formatter_class=_HelpFormatter)
    common(record)
    record.add_argument("--force", action="store_true",
                        help="replace expectations already recorded (else they are kept)")

    listing = commands.add_parser("list", help="check the campaign file and list its scenarios",
                                  formatter_class=_HelpFormatter)
    listing.add_argument("campaign", metavar="CAMPAIGN.toml")
    return parser


def main(argv=None, defaults=None):
    arguments = _parser(defaults or {}).parse_args(argv)
    try:
        campaign = campaign_file.load(arguments.campaign, getattr(arguments, "output", None))
        if arguments.command == "list":
            return _list(campaign)
        scenarios = _selected(campaign, arguments.only)
        if campaign.harrow_sim is None and arguments.harrow_sim is None and \
                any(scenario.harrow_sim is None for scenario in scenarios):
            print("harrowCampaign: no harrowSim program: give --harrow-sim or harrow_sim in "
                  "[campaign]", file=sys.stderr)
            return 2
        # The campaign's own program missing is no fault of one scenario: nothing could run.
        # (On a cluster it need only be on the workers.)
        program = campaign.harrow_sim or arguments.harrow_sim
        if program and os.sep in program and not arguments.scheduler and \
                not os.access(program, os.X_OK) and \
                any(scenario.harrow_sim is None for scenario in scenarios):
            print(f"harrowCampaign: no harrowSim program at {program} (build the harrowSim "
                  "target, or give --harrow-sim)", file=sys.stderr)
            return 2
        try:
            recorded = values.read_store(campaign.values_file)
        except (ValueError, csv.Error) as error:
            raise campaign_file.CampaignError(campaign.values_file, 0, str(error)) from None
        if arguments.command == "run":
            return _run(campaign, scenarios, recorded, arguments)
        return _record(campaign, scenarios, recorded, arguments)
    except campaign_file.CampaignError as error:
        print(f"harrowCampaign: {error}", file=sys.stderr)
        return 2
    except OSError as error:  # the output folder or a report cannot be written
        print(f"harrowCampaign: {error}", file=sys.stderr)
        return 2


def _selected(campaign, patterns):
    if not patterns:
        return campaign.scenarios
    chosen = [scenario for scenario in campaign.scenarios
              if any(fnmatch.fnmatchcase(scenario.name, pattern) for pattern in patterns)]
    if not chosen:
        raise campaign_file.CampaignError(campaign.path, 0, "no scenario matches --only " +
                                          " ".join(patterns))
    return chosen


def _list(campaign):
    for scenario in campaign.scenarios:
        length = (f"{scenario.cycles} cycles" if scenario.cycles is not None
                  else "one cycle per input row")
        panel = f" + {scenario.panel}" if scenario.panel else ""
        expectations = f"{len(scenario.values)} values" + (", a picture" if scenario.picture
                                                           else "")
        print(f"{scenario.name}: {scenario.model}{panel}, {length}, {expectations}" +
              (f" ({scenario.description})" if scenario.description else ""))
    print(f"{len(campaign.scenarios)} scenarios in {campaign.path}")
    return 0


class _Progress:
    """A bar on a terminal; elsewhere (a CI log) a line for each scenario that did not pass."""

    def __init__(self, total, stream, bar):
        self.total = total
        self.stream = stream
        self.bar = bar
        self.done = 0
        self.failed = 0
        self.start = time.monotonic()
        self._draw()

    def __call__(self, result):
        self.done += 1
        if result.status != "passed":
            self.failed += 1
            reason = result.reasons[0].splitlines()[0] if result.reasons else ""
            self._clear()
            print(f"{result.status.upper()} {result.name}: {reason}", file=self.stream)
        self._draw()

    def _clear(self):
        if self.bar:
            self.stream.write("\r\x1b[K")

    def _draw(self):
        if not self.bar:
            return
        width = 30
        filled = width * self.done // max(1, self.total)
        elapsed = time.monotonic() - self.start
        failed = f", {self.failed} not passed" if self.failed else ""
        left = ""
        if 0 < self.done < self.total:
            left = f", about {elapsed / self.done * (self.total - self.done):.0f} s left"
        self.stream.write(f"\r\x1b[K[{'#' * filled}{'.' * (width - filled)}] "
                          f"{self.done}/{self.total}{failed}  {elapsed:.0f} s{left}")
        self.stream.flush()

    def close(self):
        if self.bar:
            self.stream.write("\n")
            self.stream.flush()


def _execute(tasks, arguments):
    """Results in the order of tasks, or None (said on stderr) when the cluster failed."""
    progress = _Progress(len(tasks), sys.stderr,
                         sys.stderr.isatty() and not arguments.no_progress)
    try:
        if arguments.workers == 0 and not arguments.scheduler:
            results = []
            for task in tasks:
                results.append(scenario_run.run_task(task))
                progress(results[-1])
            return results
        from .execution import ExecutionError, run_all
        try:
            return run_all(tasks, workers=arguments.workers, scheduler=arguments.scheduler,
                           on_result=progress)
        except ExecutionError as error:
            progress.close()
            print(f"harrowCampaign: {error}", file=sys.stderr)
            return None
    finally:
        progress.close()


def _tasks(campaign, scenarios, recorded, arguments, checking):
    return [scenario_run.make_task(campaign, scenario, arguments.harrow_sim, recorded, checking)
            for scenario in scenarios]


def _run(campaign, scenarios, recorded, arguments):
    start = time.monotonic()
    results = _execute(_tasks(campaign, scenarios, recorded, arguments, True), arguments)
    if results is None:
        return 2
    wall = time.monotonic() - start
    junit = Path(arguments.junit or campaign.output / "junit.xml")
    page = Path(arguments.html or campaign.output / "report.html")
    where = (f" on {arguments.scheduler}" if arguments.scheduler else
             " in this process" if arguments.workers == 0 else "")
    reports.write_junit(junit, campaign.name, results, wall)
    reports.write_html(page, campaign.name, results, wall, where,
                       {scenario.name: scenario.description for scenario in scenarios})
    counts = reports.summary(results)
    print(f"{campaign.name}: {len(results)} scenarios, {counts['passed']} passed, "
          f"{counts['failed']} failed, {counts['error']} errors in {wall:.1f} s{where}")
    print(f"reports: {page} {junit}")
    return 0 if counts["passed"] == len(results) else 1


def _record(campaign, scenarios, recorded, arguments):
    results = _execute(_tasks(campaign, scenarios, recorded, arguments, False), arguments)
    if results is None:
        return 2
    store = dict(recorded)
    written = kept = 0
    differing = []  # expectations kept that this run does not meet
    broken = []
    for scenario, result in zip(scenarios, results):
        if result.status != "passed":
            broken.append(result)
            continue
        for value in scenario.values:
            if value.value is not None:
                continue  # written by hand in the campaign file, which record never edits
            key = (scenario.name, value.variable, value.at)
            actual = result.values[scenario_run.value_key(value.variable, value.at)]
            if key in store and not arguments.force:
                kept += 1
                if store[key] != actual:
                    differing.append(f"{scenario.name}: {value.variable} @ {value.at} is "
                                     f"{actual}, {store[key]} is kept")
                continue
            store[key] = actual
            written += 1
        picture = scenario.picture
        if picture is not None:
            if picture.file.exists() and not arguments.force:
                kept += 1
                comparison = pictures.compare(pictures.load_rgb(picture.file),
                                              pictures.load_rgb(result.actual_picture),
                                              picture.pixels, picture.levels)
                if not comparison.passed:
                    differing.append(f"{scenario.name}: picture: {comparison.explanation}; "
                                     f"{picture.file} is kept")
                continue
            picture.file.parent.mkdir(parents=True, exist_ok=True)
            temporary = picture.file.with_name(picture.file.name + ".tmp")
            shutil.copyfile(result.actual_picture, temporary)
            os.replace(temporary, picture.file)
            written += 1
    if store != recorded:
        values.write_store(campaign.values_file, store)
    for line in differing:
        print(f"kept: {line}")
    for result in broken:
        print(f"not recorded: {result.name}: {'; '.join(result.reasons)}", file=sys.stderr)
    kept_text = f"{kept} kept"
    if differing:
        kept_text += f" ({len(differing)} of them differ from this run: --force replaces them)"
    print(f"{campaign.name}: {written} expectations recorded, {kept_text}" +
          (f", {len(broken)} scenarios not recorded" if broken else ""))
    return 1 if broken else 0
