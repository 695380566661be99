"""Pointer input from the page reaches the panel of a co-simulation: the toggle and the knob, seen
in harrowSim's CSV, with either panel; a view-only panel ignores it."""

import math
import signal

import pytest

from conftest import CsvLog

PANELS = ["PNL1_harrowPanel", "harrowPanel.fmu"]

# Frame pixels, top-down, where the window's pointer tests put the pointer: the toggle's centre,
# and the knob's grip on its rim, dragged half a turn clockwise in six steps of 30 degrees.
TOGGLE = (383, 347)
KNOB_CENTRE = (384, 200)  # the panel's own coordinates, y up
KNOB_GRIP_RADIUS = 37.5
KNOB_PER_TURN = 50

# Rows a cycle of 5 ms writes often enough for the CSV (written in blocks) to be read while the
# run goes on.
PERIOD_MS = "5"


def frame_pixel(x, y_up):
    # Halves away from zero, as the window tests' lround.
    return (int(math.floor(x + 0.5)), int(math.floor(400 - y_up + 0.5)))


def grip_half_turn():
    cx, cy = KNOB_CENTRE
    points = []
    for step in range(7):
        angle = math.radians(90 - 30 * step)
        points.append(("move", *frame_pixel(cx + KNOB_GRIP_RADIUS * math.cos(angle),
                                            cy + KNOB_GRIP_RADIUS * math.sin(angle))))
    return [points[0], ("down",)] + points[1:] + [("up",)]


def is_on(row):
    return row["panel.toggleState"] in ("1", "true")


def co_simulation(serve, harrow_sim, tmp_path, panel, *options, env=None):
    output = tmp_path / "run.csv"
    program = serve([harrow_sim, "Gyrex__Gyrex", "--panel", panel, "--period", PERIOD_MS,
                     "-p", "panel.toggleState,panel.knobValue,joystickCmd,gyrex,mode", "-o", output,
                     "--serve", "127.0.0.1:0", *options], env=env)
    return program, CsvLog(output)


@pytest.mark.parametrize("panel", PANELS)
def test_a_click_switches_the_toggle_and_a_drag_of_the_grip_turns_the_knob(
        serve, viewers, harrow_sim, tmp_path, panel):
    program, log = co_simulation(serve, harrow_sim, tmp_path, panel)
    viewer = viewers.open(program.url)

    # Input is handled in order, so the row that shows the toggle on also shows what the drag
    # before the click did: nothing, as the knob is disabled while the toggle is off.
    viewer.gesture(grip_half_turn())
    viewer.click(*TOGGLE)
    on_index, on_row = log.wait_for_row(is_on, "a row with the toggle switched on")
    assert float(on_row["panel.knobValue"]) == 0.0, \
        f"the knob turned while the toggle was off: {on_row}"

    # Likewise the click that switches the toggle off again closes the drag made while it was on.
    viewer.gesture(grip_half_turn())
    viewer.click(*TOGGLE)
    _, off_row = log.wait_for_row(lambda row: not is_on(row),
                                  "a row with the toggle switched off again", after=on_index)
    assert float(off_row["panel.knobValue"]) == pytest.approx(KNOB_PER_TURN / 2, abs=2), off_row
    # The rate model follows the knob through the default connection.
    knob = float(off_row["panel.knobValue"])
    assert float(off_row["joystickCmd"]) == pytest.approx(knob, abs=0.01), off_row

    assert program.stop(signal.SIGINT) in (0, -signal.SIGINT), program.said()


# Rows past the click in which the click would long have shown had it been let through: input
# reaches the panel within a frame or two (33 ms each), and these are seconds of cycles.
ROWS_AFTER_IGNORED_CLICK = 1000


@pytest.mark.parametrize("options, env", [
    (["--serve-view-only"], {}),
    ([], {"HARROW_SERVE_VIEW_ONLY": "1"}),
], ids=["option", "environment"])
def test_a_view_only_panel_ignores_a_click(serve, viewers, harrow_sim, tmp_path, options, env):
    program, log = co_simulation(serve, harrow_sim, tmp_path, "PNL1_harrowPanel", *options, env=env)
    viewer = viewers.open(program.url)
    before = viewer.pixels()
    clicked_at = len(log.rows())
    viewer.click(*TOGGLE)
    log.wait_for_row(lambda row: True, f"{ROWS_AFTER_IGNORED_CLICK} rows after the click",
                     after=clicked_at + ROWS_AFTER_IGNORED_CLICK)
    switched = [row for row in log.rows() if is_on(row)]
    assert not switched, f"a view-only panel took the click: {switched[0]}"
    assert viewer.pixels() == before, "the page shows a changed panel"
    assert viewer.state()["connected"], "a view-only page is still connected after clicking"
