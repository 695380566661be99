"""harrowCampaign record: a first baseline that the next run passes, expectations kept unless
--force, a scenario that cannot run recorded by no one, and the campaign file never edited."""

import csv

from conftest import statuses


def _campaign_text(command):
    return f"""
        [campaign]
        name = "recorded"

        [defaults]
        model = "Gyrex__Gyrex"
        panel = "harrowPanel.fmu"
        connect = ["gyrex=panel.scaleAngle", "mode=panel.mode"]
        set = {{ joystickCmd = {command}, onButtonIsPressed = true }}
        cycles = 3
        picture = {{ pixels = 0, levels = 0 }}

        [[scenario]]
        name = "steady"
        values = [
          {{ variable = "gyrex" }},
          {{ variable = "mode", cycle = 1 }},
          {{ variable = "panel.scaleAngle", time = 0.066 }},
          {{ variable = "leftWarning", value = false }},
        ]

        [[scenario]]
        name = "values-only"
        picture = false
        values = [{{ variable = "rightWarning" }}]
    """


def _recorded(campaign):
    with open(campaign.folder / "expected" / "values.csv", newline="") as stream:
        return {(row["scenario"], row["variable"], row["at"]): row["value"]
                for row in csv.DictReader(stream)}


def _files(campaign):
    folder = campaign.folder / "expected"
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir())}


def test_record_then_run_passes(campaign):
    campaign.write(_campaign_text(12))
    before = campaign.run("run")
    assert before.returncode == 1
    cases = campaign.junit()
    assert "no expected value (harrowCampaign record writes it)" in cases["steady"][2]
    assert "no expected picture" in cases["steady"][2]

    record = campaign.run("record")
    assert record.returncode == 0, record.stderr
    assert "recorded: 5 expectations recorded, 0 kept" in record.stdout
    assert _recorded(campaign) == {
        ("steady", "gyrex", "end"): "12",
        ("steady", "mode", "cycle 1"): "Gyrex::nominal",
        ("steady", "panel.scaleAngle", "time 0.066"): "12",
        ("values-only", "rightWarning", "end"): "false"}
    assert sorted(_files(campaign)) == ["steady.png", "values.csv"]

    after = campaign.run("run")
    assert after.returncode == 0, after.stdout + after.stderr
    assert statuses(campaign.junit()) == {"steady": "passed", "values-only": "passed"}


def test_record_keeps_expectations_unless_forced(campaign):
    path = campaign.write(_campaign_text(12))
    assert campaign.run("record").returncode == 0
    baseline = _files(campaign)

    # An intended change: the command is now 5.
    path = campaign.write(_campaign_text(5))
    text = path.read_text()
    kept = campaign.run("record")
    assert kept.returncode == 0
    assert "0 expectations recorded, 5 kept (3 of them differ from this run: --force " \
        "replaces them)" in kept.stdout
    assert "kept: steady: gyrex @ end is 5, 12 is kept" in kept.stdout
    assert "kept: steady: panel.scaleAngle @ time 0.066 is 5, 12 is kept" in kept.stdout
    assert "kept: steady: picture: " in kept.stdout
    assert _files(campaign) == baseline
    changed = campaign.run("run")
    assert changed.returncode == 1
    reasons = campaign.junit()["steady"][2]
    assert "gyrex @ end: 5, expected 12" in reasons
    assert "picture: " in reasons

    forced = campaign.run("record", "--force")
    assert forced.returncode == 0
    assert "5 expectations recorded, 0 kept" in forced.stdout
    assert _recorded(campaign)[("steady", "gyrex", "end")] == "5"
    assert _files(campaign)["steady.png"] != baseline["steady.png"]
    assert path.read_text() == text, "record never edits the campaign file"
    assert campaign.run("run").returncode == 0


def test_record_adds_what_is_missing_and_skips_what_cannot_run(campaign):
    campaign.write(_campaign_text(12))
    assert campaign.run("record", "--only", "steady").returncode == 0
    assert {key[0] for key in _recorded(campaign)} == {"steady"}
    steady = _files(campaign)["steady.png"]

    campaign.write(_campaign_text(12) + """
        [[scenario]]
        name = "broken"
        model = "No__Such_Model"
        panel = false
        values = [{ variable = "gyrex" }]
    """)
    record = campaign.run("record", "--workers", "0")
    assert record.returncode == 1
    assert "not recorded: broken: harrowSim ended with status 1" in record.stderr
    assert "1 expectations recorded, 4 kept" in record.stdout
    assert {key[0] for key in _recorded(campaign)} == {"steady", "values-only"}
    assert _files(campaign)["steady.png"] == steady
