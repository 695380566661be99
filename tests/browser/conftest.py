"""The served panel in a real browser: the programs that serve it, headless chromium, and what
the page shows and sends, read back as a user's browser would have it.

Every wait is for an event (a line printed, a frame painted, a CSV row written) under a watchdog
of tens of seconds that turns a hang into a failure; every process and browser window started
here is ended in the fixtures' teardown, failed test or not.
"""

import base64
import collections
import csv
import math
import os
import queue
import re
import shutil
import signal
import struct
import subprocess
import threading
import time

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput

WATCHDOG_S = 60
URL_LINE = re.compile(r"serving the panel at (http://\S+)")
# Large enough for the 768 x 400 panel at 1:1 whatever chromium keeps for its own frame.
WINDOW_SIZE = (1100, 700)

PANEL_WIDTH = 768
PANEL_HEIGHT = 400


def pytest_addoption(parser):
    parser.addoption("--harrow-panel", help="the harrowPanel program")
    parser.addoption("--harrow-sim", help="the harrowSim program")


def _program(config, option):
    path = config.getoption(option)
    if not path:
        pytest.fail(f"{option}=PATH is needed (CTest passes the build's programs)")
    return path


@pytest.fixture(scope="session")
def harrow_panel(pytestconfig):
    return _program(pytestconfig, "--harrow-panel")


@pytest.fixture(scope="session")
def harrow_sim(pytestconfig):
    return _program(pytestconfig, "--harrow-sim")


def wait_for(condition, what, timeout=WATCHDOG_S):
    """Polls condition() until it returns something true, which is returned; fails after the
    watchdog with `what` (a string or a function giving one)."""
    end = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            what = what() if callable(what) else what
            pytest.fail(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.02)


class ServedProgram:
    """A program serving the panel: started with its stderr read line by line on a thread, so
    the URL line is waited for and everything it said is at hand when a test fails."""

    def __init__(self, command, env=None, cwd=None):
        self.command = command
        self.stderr_lines = []
        self._lines = queue.Queue()
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        text=True, env=full_env, cwd=cwd)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        try:
            self.url = self._wait_for_url()
        except BaseException:
            self.kill()
            raise

    def _read(self):
        for line in self.process.stderr:
            self.stderr_lines.append(line.rstrip("\n"))
            self._lines.put(line)
        self._lines.put(None)

    def _wait_for_url(self):
        end = time.monotonic() + WATCHDOG_S
        while True:
            try:
                line = self._lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                pytest.fail(f"no URL line within {WATCHDOG_S} s from {self.command}: {self.said()}")
            if line is None:
                self.process.wait(timeout=WATCHDOG_S)
                pytest.fail(f"{self.command} ended with status {self.process.returncode} before "
                            f"serving: {self.said()}")
            match = URL_LINE.search(line)
            if match:
                return match.group(1)

    def said(self):
        return "\n".join(self.stderr_lines) or "(nothing on stderr)"

    def stop(self, sig=signal.SIGTERM):
        """Stops the program as a user would (its snapshot and CSV are written) and returns its
        exit status; a program that does not end within the watchdog is killed and fails."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout=WATCHDOG_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                pytest.fail(f"{self.command} did not stop within {WATCHDOG_S} s of signal {sig}")
        self._reader.join(timeout=WATCHDOG_S)
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


@pytest.fixture
def serve():
    """serve(command, env=...) starts a program that serves the panel and waits for its URL."""
    started = []

    def start(command, env=None, cwd=None):
        env = dict(env or {})
        env.setdefault("HARROW_HEADLESS", "1")
        program = ServedProgram([str(part) for part in command], env=env, cwd=cwd)
        started.append(program)
        return program

    yield start
    for program in started:
        program.kill()


@pytest.fixture(scope="session")
def driver():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    arguments = ["--headless=new", f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}",
                 "--force-device-scale-factor=1", "--disable-dev-shm-usage",
                 # A second viewer's window must not be throttled as a hidden one.
                 "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                 "--disable-backgrounding-occluded-windows"]
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")
    for argument in arguments:
        options.add_argument(argument)
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    browser = webdriver.Chrome(service=service, options=options)
    browser.set_script_timeout(WATCHDOG_S)
    yield browser
    browser.quit()


@pytest.fixture
def browser(driver):
    """The session's chromium, left with one blank window after the test (which closes every
    page's connection)."""
    first = driver.current_window_handle
    yield driver
    for handle in driver.window_handles:
        if handle != first:
            driver.switch_to.window(handle)
            driver.close()
    driver.switch_to.window(first)
    driver.set_window_size(*WINDOW_SIZE)
    driver.get("about:blank")


Pixels = collections.namedtuple("Pixels", "width height rgb")


# The canvas's backing store, not what the screen shows: getImageData's RGBA bytes.
_READ_CANVAS = """
const canvas = document.getElementById("panel");
const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
let text = "";
for (let i = 0; i < data.length; i += 0x8000) {
  text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
}
return [canvas.width, canvas.height, btoa(text)];
"""


class Viewer:
    """One browser window showing the page."""

    def __init__(self, driver, handle):
        self.driver = driver
        self.handle = handle

    def script(self, source, *arguments):
        self.driver.switch_to.window(self.handle)
        return self.driver.execute_script(source, *arguments)

    def open(self, url):
        self.driver.switch_to.window(self.handle)
        self.driver.get(url)
        self.wait_painted(0)
        return self

    def state(self):
        return self.script("const v = window.harrowViewer;"
                           "return v && {connected: v.connected, framesPainted: v.framesPainted,"
                           "lastCounter: v.lastCounter};")

    def frames_painted(self):
        return self.state()["framesPainted"]

    def wait_painted(self, more_than):
        """Waits until more than `more_than` frame updates have been drawn; returns the state."""
        def painted():
            state = self.state()
            return state if state and state["framesPainted"] > more_than else None
        return wait_for(painted, lambda: f"the page to paint more than {more_than} frame updates "
                                         f"(now {self.state()})")

    def pixels(self):
        width, height, data = self.script(_READ_CANVAS)
        rgba = base64.b64decode(data)
        rgb = bytearray(width * height * 3)
        rgb[0::3] = rgba[0::4]
        rgb[1::3] = rgba[1::4]
        rgb[2::3] = rgba[2::4]
        return Pixels(width, height, bytes(rgb))

    def canvas_rect(self):
        return self.script("const r = document.getElementById('panel').getBoundingClientRect();"
                           "return {left: r.left, top: r.top, width: r.width, height: r.height};")

    def status(self):
        """The status line's text, or None while it is hidden."""
        return self.script("const s = document.getElementById('status');"
                           "return s.hidden ? null : s.textContent;")

    def client_point(self, x, y, rect=None):
        """The viewport point whose page position maps to frame pixel (x, y): the pixel's centre."""
        rect = rect or self.canvas_rect()
        scale_x = rect["width"] / PANEL_WIDTH
        scale_y = rect["height"] / PANEL_HEIGHT
        return (math.floor(rect["left"] + (x + 0.5) * scale_x),
                math.floor(rect["top"] + (y + 0.5) * scale_y))

    def gesture(self, steps, button=0, kind=interaction.POINTER_MOUSE):
        """A gesture of a mouse, pen or finger over the canvas: steps of ("move", x, y),
        ("down",) and ("up",) in frame pixels; each move takes a user's quarter second, as
        chromium paces it."""
        self.driver.switch_to.window(self.handle)
        rect = self.canvas_rect()
        actions = ActionBuilder(self.driver, mouse=PointerInput(kind, kind))
        for step in steps:
            if step[0] == "move":
                actions.pointer_action.move_to_location(*self.client_point(step[1], step[2], rect))
            elif step[0] == "down":
                actions.pointer_action.pointer_down(button)
            else:
                actions.pointer_action.pointer_up(button)
        actions.perform()

    def click(self, x, y, button=0, kind=interaction.POINTER_MOUSE):
        self.gesture([("move", x, y), ("down",), ("up",)], button, kind)


@pytest.fixture
def viewers(browser):
    """viewers.open(url) opens the page in a window of its own (the first in the session's)."""

    class Opener:
        def __init__(self):
            self.count = 0

        def open(self, url):
            if self.count > 0:
                browser.switch_to.new_window("window")
                browser.set_window_size(*WINDOW_SIZE)
            self.count += 1
            return Viewer(browser, browser.current_window_handle).open(url)

    return Opener()


def read_bmp(path):
    """A 32-bit bitmap as harrowPanel's --snapshot writes it (rows bottom-up, BGRA), as
    top-down RGB."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:2] == b"BM", f"{path} is not a bitmap"
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    assert bits == 32, f"{path} has {bits} bits a pixel"
    bottom_up = height > 0
    height = abs(height)
    stride = width * 4
    rgb = bytearray(width * height * 3)
    for row in range(height):
        source_row = height - 1 - row if bottom_up else row
        bgra = data[offset + source_row * stride:offset + (source_row + 1) * stride]
        line = memoryview(rgb)[row * width * 3:(row + 1) * width * 3]
        line[0::3] = bgra[2::4]
        line[1::3] = bgra[1::4]
        line[2::3] = bgra[0::4]
    return Pixels(width, height, bytes(rgb))


def differing_pixels(a, b):
    """The indices of the pixels that differ between two pictures of the same size."""
    return [i // 3 for i in range(0, len(a.rgb), 3) if a.rgb[i:i + 3] != b.rgb[i:i + 3]]


def changed_box(a, b):
    """The smallest (left, top, right, bottom) holding every differing pixel, None if none."""
    differing = differing_pixels(a, b)
    if not differing:
        return None
    xs = [i % a.width for i in differing]
    ys = [i // a.width for i in differing]
    return min(xs), min(ys), max(xs), max(ys)


def differences(a, b):
    """None when the pictures are equal; else what differs, for a failure message."""
    if (a.width, a.height) != (b.width, b.height):
        return f"sizes differ: {a.width} x {a.height} and {b.width} x {b.height}"
    if a.rgb == b.rgb:
        return None
    differing = differing_pixels(a, b)
    left, top, right, bottom = changed_box(a, b)
    first = differing[0]
    return (f"{len(differing)} pixels differ within x {left}..{right}, y {top}..{bottom}; "
            f"first at ({first % a.width}, {first // a.width}): "
            f"{tuple(a.rgb[first * 3:first * 3 + 3])} and {tuple(b.rgb[first * 3:first * 3 + 3])}")


class CsvLog:
    """harrowSim's CSV (-o FILE) read as it grows: whole lines only (the file is written in
    blocks, so the last line may be cut)."""

    def __init__(self, path):
        self.path = path

    def rows(self):
        try:
            with open(self.path, newline="") as file:
                text = file.read()
        except FileNotFoundError:
            return []
        lines = text.split("\n")[:-1]
        return list(csv.DictReader(lines))

    def wait_for_row(self, condition, what, after=0):
        """The first row past the first `after` rows for which condition(row) holds, with its
        index."""
        def found():
            rows = self.rows()
            for index in range(after, len(rows)):
                if condition(rows[index]):
                    return index, rows[index]
            return None

        def describe():
            rows = self.rows()
            return f"{what} (rows so far: {len(rows)}, the last: {rows[-1] if rows else None})"
        return wait_for(found, describe)
