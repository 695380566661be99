"""Value and picture expectations against real runs: each passes and fails where it should, at
the edges of its tolerance; a frame moved by one pixel fails, noise within the tolerance passes;
failed pictures come with a difference picture and in the HTML report side by side."""

import pytest
from PIL import Image, ImageChops

from conftest import statuses

# The rate model, the button held and a command of 12: gyrex 12, mode nominal, no warning.
_RUN = """
[defaults]
model = "Gyrex__Gyrex"
set = { joystickCmd = 12, onButtonIsPressed = true }
cycles = 2
"""

# (case, variable, expected value as TOML, tolerances as TOML, passes, part of the reason)
VALUE_CASES = [
    ("exact", "gyrex", "12", "", True, ""),
    ("exact-off", "gyrex", "12.001", "", False, "12, expected 12.001 (off by -0.001)"),
    ("abs-edge", "gyrex", "12.5", "abs = 0.5", True, ""),
    ("abs-beyond", "gyrex", "12.5", "abs = 0.4999", False, "expected 12.5 within 0.4999"),
    ("rel-edge", "gyrex", "10", "rel = 0.2", True, ""),
    ("rel-beyond", "gyrex", "10", "rel = 0.19", False, "expected 10 within 1.9"),
    ("larger-bound", "gyrex", "10", "abs = 2, rel = 0.01", True, ""),
    ("negative-side", "gyrex", "14", "abs = 2", True, ""),
    ("enumeration", "mode", '"Gyrex::nominal"', "", True, ""),
    ("enumeration-off", "mode", '"Gyrex::failsoft"', "", False,
     "'Gyrex::nominal', expected 'Gyrex::failsoft'"),
    ("boolean", "leftWarning", "false", "", True, ""),
    ("boolean-off", "leftWarning", "true", "", False, "false, expected true"),
    ("text-for-number", "mode", "3", "", False, "'Gyrex::nominal' is no number"),
    ("at-cycle", "gyrex", "12", "cycle = 1", True, ""),
    ("at-time", "gyrex", "12", "time = 0.066", True, ""),
]


def test_value_expectations_and_their_tolerances(campaign):
    text = _RUN
    for name, variable, value, extra, _, _ in VALUE_CASES:
        extra = f", {extra}" if extra else ""
        text += (f'\n[[scenario]]\nname = "{name}"\n'
                 f'values = [{{ variable = "{variable}", value = {value}{extra} }}]\n')
    campaign.write(text)
    result = campaign.run("run")
    assert result.returncode == 1, result.stderr
    cases = campaign.junit()
    assert statuses(cases) == {name: "passed" if passes else "failed"
                               for name, _, _, _, passes, _ in VALUE_CASES}
    for name, variable, _, _, passes, reason in VALUE_CASES:
        if not passes:
            assert cases[name][1].startswith(f"{variable} @ "), cases[name]
            assert reason in cases[name][1], cases[name]


def _shifted_levels(picture, box, levels):
    """`picture` with every channel of `box` moved by exactly `levels`."""
    region = picture.crop(box).point(lambda v: v + levels if v + levels <= 255 else v - levels)
    changed = picture.copy()
    changed.paste(region, box[:2])
    return changed


# (case, how the expected picture differs from the frame, tolerance, passes, reason)
_SPOTS = [(10, 10), (200, 50), (400, 300), (700, 390), (767, 0)]
PICTURE_CASES = [
    ("same", lambda frame: frame, "", True, ""),
    ("spots-within", "spots", "pixels = 5", True, ""),
    ("spots-beyond", "spots", "pixels = 4", False,
     "5 pixels differ by more than 0 levels (at most 4 may"),
    ("levels-within", lambda frame: _shifted_levels(frame, (100, 100, 110, 110), 6),
     "levels = 6", True, ""),
    ("levels-beyond", lambda frame: _shifted_levels(frame, (100, 100, 110, 110), 6),
     "levels = 5", False, "100 pixels differ by more than 5 levels (at most 0 may; the largest "
                          "difference is 6 levels)"),
    ("moved", lambda frame: ImageChops.offset(frame, 1, 0), "pixels = 50, levels = 16", False,
     "levels (at most 50 may"),
    ("size", lambda frame: frame.crop((0, 0, 767, 400)), "pixels = 1000000", False,
     "the frame is 768x400, the expected picture 767x400"),
    ("missing", None, "", False, "no expected picture"),
]


def _spots(frame):
    changed = frame.copy()
    for spot in _SPOTS:
        changed.putpixel(spot, tuple((value + 128) % 256 for value in frame.getpixel(spot)))
    return changed


def test_picture_expectations_and_their_tolerances(campaign):
    panel = _RUN + 'panel = "harrowPanel.fmu"\nconnect = ["gyrex=panel.scaleAngle"]\n'
    campaign.write(panel + '[[scenario]]\nname = "base"\npicture = {}\n')
    assert campaign.run("record", "--workers", "0").returncode == 0
    frame = Image.open(campaign.folder / "expected" / "base.png").convert("RGB")
    assert frame.size == (768, 400)
    # The frame shows the panel, not an empty surface: the spots and the block change it.
    assert len(frame.getcolors(768 * 400)) > 10

    text = panel
    for name, change, tolerance, _, _ in PICTURE_CASES:
        file = campaign.folder / "variants" / f"{name}.png"
        file.parent.mkdir(exist_ok=True)
        if change is not None:
            (_spots(frame) if change == "spots" else change(frame)).save(file)
        text += (f'\n[[scenario]]\nname = "{name}"\n'
                 f'picture = {{ file = "variants/{name}.png"'
                 f'{", " + tolerance if tolerance else ""} }}\n')
    campaign.write(text)
    result = campaign.run("run", "--html", "report.html")
    assert result.returncode == 1, result.stderr
    cases = campaign.junit()
    assert statuses(cases) == {name: "passed" if passes else "failed"
                               for name, _, _, passes, _ in PICTURE_CASES}
    for name, _, _, passes, reason in PICTURE_CASES:
        if not passes:
            assert cases[name][1].startswith("picture" if name != "missing" else "no expected")
            assert reason in cases[name][1], cases[name]

    # The difference picture marks exactly the pixels beyond the tolerance in red.
    diff = Image.open(campaign.folder / "results" / "scenarios" / "spots-beyond" / "diff.png")
    red = {(x, y) for x in range(diff.width) for y in range(diff.height)
           if diff.getpixel((x, y)) == (255, 0, 0)}
    assert red == set(_SPOTS)
    moved = Image.open(campaign.folder / "results" / "scenarios" / "moved" / "diff.png")
    assert moved.size == frame.size
    # Within the tolerance: marked in yellow, not red.
    within = Image.open(campaign.folder / "results" / "scenarios" / "levels-beyond" / "diff.png")
    assert within.getpixel((105, 105)) == (255, 0, 0)
    assert not (campaign.folder / "results" / "scenarios" / "same" / "diff.png").exists()

    # The report: each failed picture with expected, actual and difference side by side.
    page = (campaign.folder / "report.html").read_text()
    for name in ("spots-beyond", "levels-beyond", "moved"):
        section = page[page.index(f'<section id="{name}">'):]
        section = section[:section.index("</section>")]
        captions = [part.split("</figcaption>")[0] for part in section.split("<figcaption>")[1:]]
        assert captions == ["expected", "actual", "difference"]
        assert section.count('<img src="data:image/png;base64,') == 3
    assert '<section id="same">' not in page


def test_noise_within_tolerance_passes_and_a_moved_label_fails(campaign):
    """Antialiasing noise of another GL (many pixels, few levels) against a moved label (few
    pixels, many levels), under one tolerance."""
    panel = _RUN + 'panel = "harrowPanel.fmu"\n'
    campaign.write(panel + '[[scenario]]\nname = "base"\npicture = {}\n')
    assert campaign.run("record", "--workers", "0").returncode == 0
    frame = Image.open(campaign.folder / "expected" / "base.png").convert("RGB")
    noisy = frame.point(lambda v: v + 3 if v <= 252 else v - 3)
    noisy.save(campaign.folder / "noisy.png")
    # The "LeftWarning" label, one pixel to the right.
    label = frame.crop((208, 162, 282, 180))
    moved = frame.copy()
    moved.paste(label, (209, 162))
    moved.save(campaign.folder / "moved.png")
    if ImageChops.difference(moved, frame).getbbox() is None:
        pytest.fail("the area moved holds no drawing: choose another")
    tolerance = "pixels = 20, levels = 8"
    campaign.write(panel + "".join(
        f'[[scenario]]\nname = "{name}"\npicture = {{ file = "{name}.png", {tolerance} }}\n'
        for name in ("noisy", "moved")))
    result = campaign.run("run", "--workers", "0")
    assert statuses(campaign.junit()) == {"noisy": "passed", "moved": "failed"}, result.stderr
