"""The page's pointer, whatever points and however large the page is shown: a press lands on the
panel pixel under it."""

import pytest
from selenium.webdriver.common.actions import interaction

from conftest import PANEL_WIDTH, WINDOW_SIZE, changed_box
from test_input import TOGGLE

# The ON button's picture reaches this far from its centre.
TOGGLE_REACH = 40


def pixel(picture, x, y):
    start = (y * picture.width + x) * 3
    return picture.rgb[start:start + 3]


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
    # The press shows on the button (and, once it is on, on the knob it enables).
    now = viewer.pixels()
    x, y = TOGGLE
    changed = any(pixel(idle, i, j) != pixel(now, i, j)
                  for j in range(y - TOGGLE_REACH, y + TOGGLE_REACH + 1)
                  for i in range(x - TOGGLE_REACH, x + TOGGLE_REACH + 1))
    assert changed, f"the button did not change; the panel changed at {changed_box(idle, now)}"
