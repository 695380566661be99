"""A program of a user's own, built against the installed graphics library: the example in
examples/vgl_drawing, copied out of the tree and configured with nothing but the prefix, draws
its dial headless; its picture must hold the dial's colours where the shapes are."""

import math
import re
from pathlib import Path

import pytest

from conftest import copy_tree, run, user_environment

# The example's picture, in drawing coordinates (origin at the bottom left, as OpenGL has it).
WIDTH, HEIGHT = 320, 240
CENTRE = (160.0, 110.0)
BACKGROUND = (24, 32, 48)
RING = (40, 200, 90)
TICK = (255, 255, 255)
NEEDLE = (255, 210, 0)
HUB = (220, 40, 30)
# A pixel a shape covers fully holds its colour; the rasteriser may round the last bit.
TOLERANCE = 4


def on_dial(angle_degrees, radius):
    """The point at `radius` from the dial's centre, `angle_degrees` counter-clockwise from +x."""
    angle = math.radians(angle_degrees)
    return CENTRE[0] + radius * math.cos(angle), CENTRE[1] + radius * math.sin(angle)


# (what, point, colour): points well inside a shape or well away from every shape.
PROBES = [
    ("background, bottom left corner", (4, 4), BACKGROUND),
    ("background, top right corner", (315, 235), BACKGROUND),
    ("background, between hub and ticks", on_dial(180, 40), BACKGROUND),
    ("background, the ring's opening at the bottom", on_dial(270, 82), BACKGROUND),
    ("background, just past the ring's end", on_dial(-60, 82), BACKGROUND),
    ("ring, top", on_dial(90, 82), RING),
    ("ring, left", on_dial(180, 82), RING),
    ("ring, right", on_dial(0, 82), RING),
    ("ring, near its start", on_dial(-35, 82), RING),
    ("ring, near its end", on_dial(215, 82), RING),
    ("tick at 0 degrees", on_dial(0, 64), TICK),
    ("tick at 90 degrees", on_dial(90, 64), TICK),
    ("tick at 225 degrees, the last one", on_dial(225, 64), TICK),
    ("needle", on_dial(60, 45), NEEDLE),
    ("hub over the needle's foot", on_dial(60, 10), HUB),
    ("hub", on_dial(225, 14), HUB),
]


def configure(project, prefix):
    """`cmake -S PROJECT -B PROJECT/build -DCMAKE_PREFIX_PATH=PREFIX` as a user runs it."""
    return run(["cmake", "-S", project, "-B", project / "build", f"-DCMAKE_PREFIX_PATH={prefix}"],
               env=user_environment())


def build(project):
    built = run(["cmake", "--build", project / "build"], env=user_environment())
    assert built.returncode == 0, f"building {project.name} failed:\n{built.stdout}\n{built.stderr}"


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM (top row first)."""
    data = Path(path).read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    assert header, f"{path} is not a binary PPM with 8-bit channels: {data[:20]!r}"
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    assert len(pixels) == width * height * 3, \
        f"{path}: {len(pixels)} bytes of pixels for {width} x {height}"
    return width, height, pixels


@pytest.fixture(scope="module")
def example(installed_prefix, source_dir, tmp_path_factory):
    """The example, out of the source tree as a user has it, configured with only the prefix
    and built."""
    project = copy_tree(source_dir / "examples" / "vgl_drawing",
                        tmp_path_factory.mktemp("user") / "vgl_drawing")
    configured = configure(project, installed_prefix)
    assert configured.returncode == 0, \
        f"configuring the example failed:\n{configured.stdout}\n{configured.stderr}"
    cache = (project / "build" / "CMakeCache.txt").read_text()
    found = re.search(r"^harrow_DIR:PATH=(.*)$", cache, re.MULTILINE)
    package_dir = (installed_prefix / "lib" / "cmake" / "harrow").resolve()
    assert found and Path(found.group(1)).resolve() == package_dir, \
        f"harrow was not found in the installed prefix: {found and found.group(1)}"
    build(project)
    return project


@pytest.fixture(scope="module")
def picture(example):
    """The picture the example draws headless."""
    output = example / "dial.ppm"
    drawn = run([example / "build" / "vgl_drawing", output], env=user_environment())
    assert drawn.returncode == 0, \
        f"the example failed ({drawn.returncode}):\n{drawn.stdout}\n{drawn.stderr}"
    return read_ppm(output)


def test_picture_has_the_drawing_size(picture):
    width, height, _ = picture
    assert (width, height) == (WIDTH, HEIGHT)


@pytest.mark.parametrize("what, point, colour", PROBES, ids=[p[0] for p in PROBES])
def test_picture_shows_the_dial(picture, what, point, colour):
    width, height, pixels = picture
    x, y = int(point[0]), int(point[1])
    offset = ((height - 1 - y) * width + x) * 3
    seen = tuple(pixels[offset:offset + 3])
    assert max(abs(a - b) for a, b in zip(seen, colour)) <= TOLERANCE, \
        f"{what}: pixel ({x}, {y}) from the bottom left is {seen}, expected {colour}"


def test_example_reports_a_picture_it_cannot_write(example):
    result = run([example / "build" / "vgl_drawing", example / "no such folder" / "dial.ppm"],
                 env=user_environment())
    assert result.returncode != 0
    assert "cannot write" in result.stderr and "no such folder" in result.stderr


def test_every_object_of_the_library_links_with_what_the_package_declares(installed_prefix, tmp_path):
    """The example pulls in only the objects it calls; a program that takes the whole archive
    must link too, with nothing but harrow::vgl's own dependencies (no symbol from elsewhere in
    harrow)."""
    (tmp_path / "main.cpp").write_text("int main() { return 0; }\n")
    (tmp_path / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(whole_archive LANGUAGES CXX)\n"
        "find_package(harrow REQUIRED)\n"
        "add_executable(whole_archive main.cpp)\n"
        "target_link_libraries(whole_archive PRIVATE \"$<LINK_LIBRARY:WHOLE_ARCHIVE,harrow::vgl>\")\n")
    configured = configure(tmp_path, installed_prefix)
    assert configured.returncode == 0, configured.stderr
    build(tmp_path)


def project_version(source_dir):
    text = (source_dir / "CMakeLists.txt").read_text()
    found = re.search(r"project\(harrow\s+VERSION\s+(\d+)\.(\d+)", text)
    assert found, "no project(harrow VERSION x.y) in the top-level CMakeLists.txt"
    return int(found.group(1)), int(found.group(2))


# (requested version from the installed major and minor, accepted): the package satisfies a
# request for its own major version and a minor up to its own, never a later minor nor another
# major.
VERSION_REQUESTS = [
    (lambda major, minor: f"{major}.{minor}", True),
    (lambda major, minor: f"{major}", True),
    (lambda major, minor: f"{major}.{minor + 1}", False),
    (lambda major, minor: f"{major + 1}", False),
    (lambda major, minor: "99", False),
]


@pytest.mark.parametrize("request_for, accepted", VERSION_REQUESTS,
                         ids=["same", "major only", "next minor", "next major", "99"])
def test_find_package_checks_the_version(installed_prefix, source_dir, tmp_path, request_for,
                                         accepted):
    requested = request_for(*project_version(source_dir))
    (tmp_path / "CMakeLists.txt").write_text(
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(version_probe LANGUAGES C)\n"
        f"find_package(harrow {requested} REQUIRED)\n"
        "if(NOT TARGET harrow::vgl)\n"
        "  message(FATAL_ERROR \"harrow found without harrow::vgl\")\n"
        "endif()\n")
    result = configure(tmp_path, installed_prefix)
    if accepted:
        assert result.returncode == 0, f"harrow {requested} refused:\n{result.stderr}"
    else:
        assert result.returncode != 0, f"harrow {requested} accepted"
        message = " ".join(result.stderr.split())
        expected = f'package "harrow" that is compatible with requested version "{requested}"'
        assert expected in message, result.stderr
