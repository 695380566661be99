"""The campaign file: every field reaches the runs it describes, and each broken file stops
harrowCampaign with status 2, naming the file, the line and what is wrong."""

import csv
import json
import os
import stat

import pytest

from conftest import statuses

# A harrowSim stand-in that logs its command line and its environment's harrow settings as one
# JSON line, then runs the real program: what the runner asked for, seen from outside.
WRAPPER = """#!/usr/bin/python3
import json, os, sys
with open({log!r}, "a") as log:
    log.write(json.dumps({{"argv": sys.argv[1:], "env": {{key: os.environ.get(key) for key in
              ("LP_NUM_THREADS", "HARROW_HEADLESS", "HARROW_MODELS")}}}}) + "\\n")
os.execv({real!r}, [{real!r}] + sys.argv[1:])
"""


def _wrapper(folder, real):
    log = folder / "calls.jsonl"
    path = folder / "logging-harrowSim"
    path.write_text(WRAPPER.format(log=str(log), real=real))
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return path, log


def test_every_field_reaches_the_runs(campaign, harrow_sim):
    wrapper, log = _wrapper(campaign.folder, harrow_sim)
    models = campaign.folder / "models"
    models.mkdir()
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(harrow_sim))))
    (models / "Gyrex__Gyrex.so").symlink_to(os.path.join(build, "models", "Gyrex__Gyrex.so"))
    (campaign.folder / "commands.csv").write_text("joystickCmd\n-40\n10\n30\n")
    sleeper = campaign.folder / "sleeper"
    sleeper.write_text("#!/bin/sh\nexec sleep 600\n")
    sleeper.chmod(0o755)
    campaign.write(f"""
        [campaign]
        name = "every field"
        harrow_sim = "./{wrapper.name}"
        models = "models"
        expected = "baseline"
        values_file = "baseline/recorded.csv"
        output = "out"
        time_limit = 5

        [defaults]
        model = "Gyrex__Gyrex"
        panel = "harrowPanel.fmu"
        set = {{ onButtonIsPressed = true }}
        connect = ["gyrex=panel.scaleAngle"]
        cycles = 4
        picture = {{ pixels = 3, levels = 2 }}

        [[scenario]]
        name = "inputs"
        description = "three commands, the button held"
        panel = false
        inputs = "commands.csv"
        values = [
          {{ variable = "gyrex", cycle = 1, value = -25 }},
          {{ variable = "gyrex", cycle = 2, value = 10.5, abs = 0.5 }},
          {{ variable = "gyrex", at = "end", value = 27, rel = 0.08 }},
          {{ variable = "mode", cycle = 1, value = "Gyrex::failsoft" }},
          {{ variable = "rightWarning", value = true }},
        ]

        [[scenario]]
        name = "fmu.time"
        model = "Gyrex__Gyrex.fmu"
        panel = false
        set = {{ joystickCmd = 12.0 }}
        time = 0.3
        step = 0.1
        real_format = "%.3f"
        values = [{{ variable = "gyrex", time = 0.2 }}]

        [[scenario]]
        name = "period"
        set.joystickCmd = 12
        period = 50
        time_limit = 30
        values = [{{ variable = "panel.scaleAngle", time = 0.1 }}]

        [scenario.picture]
        file = "frames/period.png"
        levels = 3

        [[scenario]]
        name = "own-program"
        harrow_sim = "./sleeper"
        panel = false
    """)
    record = campaign.run("record", "--workers", "1")
    assert record.returncode == 1, record.stderr
    assert "not recorded: own-program: harrowSim ran past the time limit of 5 s" in record.stderr
    recorded = campaign.folder / "baseline" / "recorded.csv"
    with open(recorded, newline="") as stream:
        rows = {(row["scenario"], row["variable"], row["at"]): row["value"]
                for row in csv.DictReader(stream)}
    assert rows == {("fmu.time", "gyrex", "time 0.2"): "12.000",
                    ("period", "panel.scaleAngle", "time 0.1"): "12"}
    assert (campaign.folder / "frames" / "period.png").exists()

    run = campaign.run("run", "--workers", "1")
    assert run.returncode == 1, run.stderr
    cases = campaign.junit(campaign.folder / "out" / "junit.xml")
    assert statuses(cases) == {"inputs": "passed", "fmu.time": "passed", "period": "passed",
                               "own-program": "error"}
    assert "time limit of 5 s" in cases["own-program"][1]
    listed = campaign.run("list")
    assert "inputs: Gyrex__Gyrex, 4 cycles, 5 values (three commands, the button held)" in \
        listed.stdout

    calls = {}
    for line in log.read_text().splitlines():
        call = json.loads(line)
        calls[call["argv"][call["argv"].index("--output") + 1].split(os.sep)[-2]] = call
    assert sorted(calls) == ["fmu.time", "inputs", "period"]
    for call in calls.values():
        assert call["env"] == {"LP_NUM_THREADS": "1", "HARROW_HEADLESS": "1",
                               "HARROW_MODELS": str(models)}
        assert call["argv"][call["argv"].index("--output") + 1].startswith(
            str(campaign.folder / "out" / "scenarios"))

    def options(call):
        argv = call["argv"]
        pairs = [(argv[i], argv[i + 1]) for i in range(1, len(argv) - 1)
                 if argv[i].startswith("--") and not argv[i + 1].startswith("--")]
        flags = {argument for argument in argv if argument in ("--fast", "--time")}
        return argv[0], pairs, flags

    model, pairs, flags = options(calls["inputs"])
    assert model == "Gyrex__Gyrex"
    assert ("--inputs", str(campaign.folder / "commands.csv")) in pairs
    assert ("--cycles", "4") in pairs and ("--set", "onButtonIsPressed=true") in pairs
    assert "--panel" not in calls["inputs"]["argv"] and "--connect" not in calls["inputs"]["argv"]
    assert ("--print", "gyrex,mode,rightWarning") in pairs

    model, pairs, flags = options(calls["fmu.time"])
    assert model == "Gyrex__Gyrex.fmu"
    assert {("--cycles", "3"), ("--step", "0.1"), ("--real-format", "%.3f"),
            ("--set", "joystickCmd=12.0")} <= set(pairs)

    model, pairs, flags = options(calls["period"])
    assert flags == {"--fast", "--time"}
    assert {("--panel", "harrowPanel.fmu"), ("--period", "50"), ("--cycles", "4"),
            ("--connect", "gyrex=panel.scaleAngle"), ("--set", "onButtonIsPressed=true"),
            ("--set", "joystickCmd=12")} <= set(pairs)


# (what is wrong, the campaign file, its line, the message)
_MINIMAL = '[[scenario]]\nname = "a"\nmodel = "Gyrex__Gyrex"\n'
BROKEN_FILES = [
    ("toml syntax", '[campaign]\nname = "x"\ncycles = = 3\n', 3, "not TOML: Invalid value"),
    ("unknown top-level table", '[campaing]\nname = "x"\n' + _MINIMAL, 1,
     "unknown key 'campaing' in the top level"),
    ("unknown campaign key", '[campaign]\nname = "x"\nworker = 3\n' + _MINIMAL, 3,
     "unknown key 'worker' in campaign"),
    ("unknown scenario key", _MINIMAL + 'cycles = 3\ncolour = "red"\n', 5,
     "unknown key 'colour' in scenario[0] (known: "),
    ("unknown value key", _MINIMAL + '[[scenario.values]]\nvariable = "gyrex"\nequals = 3\n', 6,
     "unknown key 'equals' in scenario[0].values[0]"),
    ("unknown key in an inline table", _MINIMAL + 'values = [{ variable = "gyrex", val = 3 }]\n',
     4, "unknown key 'val' in scenario[0].values[0]"),
    ("cycles as text", _MINIMAL + 'cycles = "ten"\n', 4,
     "scenario[0].cycles must be an integer, not a string"),
    ("cycles as a boolean", _MINIMAL + "cycles = true\n", 4,
     "scenario[0].cycles must be an integer, not a boolean"),
    ("cycles zero", _MINIMAL + "cycles = 0\n", 4, "scenario[0].cycles must be at least 1, not 0"),
    ("set not a table", _MINIMAL + "set = 3\n", 4,
     "scenario[0].set must be a table of PATH = VALUE, not an integer"),
    ("connection without =", _MINIMAL + 'panel = "harrowPanel.fmu"\ncycles = 2\n'
     'connect = ["gyrex"]\n', 6, "connect: 'gyrex' is not a \"FROM=TO\" string"),
    ("time limit zero", '[campaign]\ntime_limit = 0\n' + _MINIMAL, 2,
     "campaign.time_limit must be more than 0, not 0"),
    ("missing model", '[[scenario]]\nname = "a"\ncycles = 3\n', 1, "scenario 'a' has no model"),
    ("missing name", '[[scenario]]\nmodel = "Gyrex__Gyrex"\n', 1, "scenario[0] has no name"),
    ("name as a path", '[[scenario]]\nname = "../a"\nmodel = "Gyrex__Gyrex"\n', 2,
     "scenario name '../a' must start with a letter or digit"),
    ("name twice", _MINIMAL + "\n" + _MINIMAL, 6, "scenario 'a' is named twice (first on line 1)"),
    ("no scenario", '[campaign]\nname = "x"\n', 0, "the campaign has no [[scenario]]"),
    ("panel without a length", _MINIMAL + 'panel = "harrowPanel.fmu"\n', 1,
     "scenario 'a' has no length"),
    ("both cycles and time", _MINIMAL + "cycles = 3\ntime = 1.0\n", 5,
     "scenario 'a' gives both cycles and time"),
    ("plug-in step not whole ms", _MINIMAL + "time = 1.0\nstep = 0.0125\n", 5,
     "a model plug-in's step is whole milliseconds, not 0.0125 s"),
    ("FMU time without its step", '[[scenario]]\nname = "a"\nmodel = "Gyrex__Gyrex.fmu"\n'
     "time = 1.0\n", 4, "scenario 'a': an FMU's length in time needs its step"),
    ("time never reached", _MINIMAL + 'period = 50\ncycles = 3\n'
     'values = [{ variable = "gyrex", time = 0.2 }]\n', 6,
     "scenario 'a' ends at 0.15 s: time 0.2 is never seen"),
    ("cycle never reached", _MINIMAL + 'cycles = 3\nvalues = [{ variable = "gyrex", cycle = 4 }]\n',
     5, "scenario 'a' runs 3 cycles: cycle 4 is never seen"),
    ("two places for a value", _MINIMAL + "cycles = 3\n[[scenario.values]]\n"
     'variable = "gyrex"\ncycle = 2\ntime = 0.033\n', 8, "gives both cycle and time"),
    ("tolerance on a text", _MINIMAL + '[[scenario.values]]\nvariable = "mode"\n'
     'value = "Gyrex::off"\nabs = 0.1\n', 7, "a tolerance needs a number"),
    ("negative tolerance", _MINIMAL + '[[scenario.values]]\nvariable = "gyrex"\nrel = -0.1\n', 6,
     "scenario[0].values[0].rel must be at least 0"),
    ("panel variable without a panel", _MINIMAL + '[[scenario.values]]\nvariable = "panel.mode"\n',
     5, "scenario 'a' expects panel.mode but has no panel"),
    ("picture without a panel", _MINIMAL + "[scenario.picture]\npixels = 3\n", 4,
     "scenario 'a' expects a picture but has no panel"),
    ("picture levels beyond a channel", _MINIMAL + 'panel = "harrowPanel.fmu"\ncycles = 2\n'
     "[scenario.picture]\nlevels = 255\n", 7,
     "scenario[0].picture.levels must be at most 254, not 255"),
    ("picture levels negative", '[defaults]\npicture = { levels = -1 }\n' + _MINIMAL, 2,
     "defaults.picture.levels must be at least 0, not -1"),
    ("picture pixels negative", _MINIMAL + 'panel = "harrowPanel.fmu"\ncycles = 2\n'
     "picture = { pixels = -3 }\n", 6, "scenario[0].picture.pixels must be at least 0, not -3"),
    ("picture pixels a fraction", _MINIMAL + 'panel = "harrowPanel.fmu"\ncycles = 2\n'
     "[scenario.picture]\npixels = 1.5\n", 7,
     "scenario[0].picture.pixels must be an integer, not a number"),
    ("picture file in defaults", '[defaults]\npicture = { file = "a.png" }\n' + _MINIMAL, 2,
     "a picture file is one scenario's own"),
]


@pytest.mark.parametrize("text, line, message", [case[1:] for case in BROKEN_FILES],
                         ids=[case[0] for case in BROKEN_FILES])
def test_broken_file_is_refused_with_its_line(campaign, text, line, message):
    path = campaign.write(text)
    result = campaign.run("run")
    assert result.returncode == 2, result.stdout + result.stderr
    where = f"{path}:{line}: " if line else f"{path}: "
    assert f"harrowCampaign: {where}" in result.stderr
    assert message in result.stderr
    assert not (campaign.folder / "results").exists(), "nothing runs from a broken file"


@pytest.mark.parametrize("command", ["record", "list"])
def test_other_commands_refuse_a_broken_file(campaign, command):
    path = campaign.write(_MINIMAL + "cycles = 3\ncolour = 1\n")
    result = campaign.run(command)
    assert result.returncode == 2
    assert f"harrowCampaign: {path}:5: unknown key 'colour'" in result.stderr


def test_absent_file_program_and_damaged_recorded_values(campaign):
    result = campaign.run("run", campaign=campaign.folder / "absent.toml")
    assert result.returncode == 2
    assert f"{campaign.folder / 'absent.toml'}: cannot read the campaign file" in result.stderr

    campaign.write('[campaign]\nharrow_sim = "./not-built/harrowSim"\n' + _MINIMAL)
    result = campaign.run("run")
    assert result.returncode == 2
    assert f"no harrowSim program at {campaign.folder}/not-built/harrowSim" in result.stderr

    campaign.write(_MINIMAL)
    (campaign.folder / "expected").mkdir()
    (campaign.folder / "expected" / "values.csv").write_text("name,value\na,1\n")
    result = campaign.run("run")
    assert result.returncode == 2
    assert "values.csv: the first row must be scenario,variable,at,value" in result.stderr
