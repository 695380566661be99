"""What the page shows: the panel's own pixels, at 1:1 in a large window and fitted into a small
one."""

import signal

import pytest

from conftest import PANEL_HEIGHT, PANEL_WIDTH, WINDOW_SIZE, differences, read_bmp


def test_the_canvas_holds_the_frame_the_panel_drew(serve, viewers, harrow_panel, tmp_path):
    snapshot = tmp_path / "panel.bmp"
    program = serve([harrow_panel, "--headless", "--snapshot", snapshot, "--serve", "127.0.0.1:0"])
    viewer = viewers.open(program.url)
    shown = viewer.pixels()
    # An idle panel shows its first frame to the end, so the snapshot written on stopping is the
    # frame the page was sent.
    assert program.stop(signal.SIGTERM) == -signal.SIGTERM, program.said()
    drawn = read_bmp(snapshot)
    assert (drawn.width, drawn.height) == (PANEL_WIDTH, PANEL_HEIGHT)
    assert differences(shown, drawn) is None, differences(shown, drawn)


@pytest.mark.parametrize("window", [
    WINDOW_SIZE,  # room to spare: 1:1
    (WINDOW_SIZE[0], 320),  # too low: the height decides
    (500, WINDOW_SIZE[1]),  # too narrow: the width decides
    (420, 260),  # both too small
])
def test_the_canvas_is_shown_whole_never_enlarged_and_centred(serve, browser, viewers, harrow_panel,
                                                              window):
    program = serve([harrow_panel, "--headless", "--serve", "127.0.0.1:0"])
    browser.set_window_size(*window)
    viewer = viewers.open(program.url)
    rect = viewer.canvas_rect()
    inner_width, inner_height = viewer.script("return [window.innerWidth, window.innerHeight];")
    # Layout rounds to 1/64 pixel.
    scale = rect["width"] / PANEL_WIDTH
    assert scale <= 1, f"enlarged: {rect}"
    assert rect["height"] == pytest.approx(PANEL_HEIGHT * scale, abs=0.05), \
        f"aspect not kept: {rect}"
    assert rect["left"] >= 0 and rect["left"] + rect["width"] <= inner_width + 0.05, rect
    assert rect["top"] >= 0 and rect["top"] + rect["height"] <= inner_height + 0.05, rect
    fills_a_side = (rect["width"] == pytest.approx(inner_width, abs=0.05)
                    or rect["height"] == pytest.approx(inner_height, abs=0.05))
    assert scale == 1 or fills_a_side, \
        f"smaller than it need be: {rect} in {inner_width} x {inner_height}"
    assert abs(rect["left"] - (inner_width - rect["width"]) / 2) <= 1, rect
    assert abs(rect["top"] - (inner_height - rect["height"]) / 2) <= 1, rect
    if window == WINDOW_SIZE:
        on_whole_pixels = rect["left"] == int(rect["left"]) and rect["top"] == int(rect["top"])
        assert scale == 1 and on_whole_pixels, f"not shown 1:1 on whole pixels: {rect}"
