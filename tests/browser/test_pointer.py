"""The page's pointer, whatever points and however large the page is shown: a press lands on the
panel pixel under it."""

import pytest
from selenium.webdriver.common.actions import interaction

from conftest import PANEL_WIDTH, WINDOW_SIZE, changed_box
from test_input import TOGGLE

# The ON button's picture reaches this far from its centre.
TOGGLE_REACH = 40


@pytest.mark.parametrize("kind, window", [
    (interaction.POINTER_MOUSE, (620, 480)),  # shown smaller than the frame
    (interaction.POINTER_TOUCH, (620, 480)),
    (interaction.POINTER_PEN, WINDOW_SIZE),
])
def test_a_press_on_the_button_changes_the_button(serve, browser, viewers, harrow_panel, kind,
                                                  window):
    program = serve([harrow_panel, "--headless", "--serve", "127.0.0.1:0"])
    browser.set_window_size(*window)
    viewer = viewers.open(program.url)
    scaled = viewer.canvas_rect()["width"] < PANEL_WIDTH
    assert scaled == (window != WINDOW_SIZE), viewer.canvas_rect()
    idle = viewer.pixels()
    painted = viewer.frames_painted()
    viewer.click(*TOGGLE, kind=kind)
    viewer.wait_painted(painted)
    box = changed_box(idle, viewer.pixels())
    assert box is not None, "the frames painted after the press show nothing new"
    left, top, right, bottom = box
    x, y = TOGGLE
    assert (x - TOGGLE_REACH <= left <= x <= right <= x + TOGGLE_REACH
            and y - TOGGLE_REACH <= top <= y <= bottom <= y + TOGGLE_REACH), \
        f"the panel changed at x {left}..{right}, y {top}..{bottom}, " \
        f"not around the button at {TOGGLE}"
