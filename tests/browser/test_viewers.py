"""Several viewers, and a viewer whose connection drops: each shows the panel's frame whole."""

import pytest

from conftest import differences, wait_for
from test_input import TOGGLE

# Run in the page before its own script: keeps the page's sockets, so a test can drop one as a
# network would, and logs the status line as it changes.
WATCH_THE_PAGE = """
window.harrowTestSockets = [];
const NativeWebSocket = window.WebSocket;
window.WebSocket = function (...args) {
  const socket = new NativeWebSocket(...args);
  window.harrowTestSockets.push(socket);
  return socket;
};
window.WebSocket.prototype = NativeWebSocket.prototype;
Object.assign(window.WebSocket, {CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3});
window.harrowTestStatus = [];
document.addEventListener("DOMContentLoaded", () => {
  const status = document.getElementById("status");
  const log = () => window.harrowTestStatus.push(status.hidden ? null : status.textContent);
  new MutationObserver(log).observe(
      status, {attributes: true, childList: true, characterData: true, subtree: true});
});
"""


@pytest.fixture
def watched_pages(browser):
    script = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                     {"source": WATCH_THE_PAGE})
    yield
    browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                            {"identifier": script["identifier"]})


def same_frame(first, second):
    """Both pages' pixels once they have painted the same frame (the panel may still be drawing
    when the first is read: then both are read again)."""
    def read():
        counter = first.state()["lastCounter"]
        if second.state()["lastCounter"] != counter:
            return None
        pictures = first.pixels(), second.pixels()
        if first.state()["lastCounter"] != counter or second.state()["lastCounter"] != counter:
            return None
        return pictures
    return wait_for(read, lambda: f"both pages to paint the same frame "
                                  f"({first.state()}, {second.state()})")


def test_a_second_viewer_sees_the_frames_the_first_sees(serve, viewers, harrow_panel):
    program = serve([harrow_panel, "--headless", "--serve", "127.0.0.1:0"])
    first = viewers.open(program.url)
    idle = first.pixels()
    painted = first.frames_painted()
    first.click(*TOGGLE)
    first.wait_painted(painted)

    # Opened after the change: sent the newest frame, not the first.
    second = viewers.open(program.url)
    shown_first, shown_second = same_frame(first, second)
    assert differences(shown_first, idle) is not None, "the click changed nothing to compare"
    assert differences(shown_first, shown_second) is None, differences(shown_first, shown_second)

    # A change made in one page reaches both.
    painted = second.frames_painted()
    first.click(*TOGGLE)
    second.wait_painted(painted)
    shown_first, shown_second = same_frame(first, second)
    assert differences(shown_first, shown_second) is None, differences(shown_first, shown_second)


# Ways a page loses its connection: closed under it, or given a message it cannot draw (which it
# answers by reconnecting, as every later update would be drawn over a wrong picture). Run with
# `socket` the page's socket, `deliver(data)` handing it a message as if it came from the
# server, and `update(frame_width, image)` a frame update of a 10 x 10 region.
BREAKS = {
    "closed": "socket.close();",
    "not a frame update": "deliver(new ArrayBuffer(40));",
    "an image that does not decode": "deliver(update(768, new ArrayBuffer(8)));",
    "a region of a frame of another size": """
        const small = document.createElement("canvas");
        small.width = small.height = 10;
        small.toBlob((png) => png.arrayBuffer().then((image) => deliver(update(700, image))));""",
}

BREAK_HELPERS = """
    const socket = window.harrowTestSockets[0];
    const deliver = (data) => socket.dispatchEvent(new MessageEvent("message", {data}));
    const update = (frame_width, image) => {
      const message = new Uint8Array(32 + image.byteLength);
      message.set(new Uint8Array(image), 32);
      const header = new DataView(message.buffer);
      [0x48, 0x52, 0x57, 0x46].forEach((byte, i) => header.setUint8(i, byte));
      const fields = [1, 1, frame_width, 400, 0, 0, 10, 10];
      fields.forEach((field, i) => header.setUint16(4 + 2 * i, field, true));
      header.setUint32(20, image.byteLength, true);
      return message.buffer;
    };
"""


@pytest.mark.parametrize("break_it", BREAKS.values(), ids=BREAKS.keys())
def test_a_viewer_that_reconnects_is_sent_the_whole_frame(serve, viewers, watched_pages,
                                                          harrow_panel, break_it):
    program = serve([harrow_panel, "--headless", "--serve", "127.0.0.1:0"])
    viewer = viewers.open(program.url)
    shown = viewer.pixels()
    painted = viewer.frames_painted()

    # The canvas wiped, then the connection broken: only a whole frame brings the panel back.
    viewer.script("""
        const canvas = document.getElementById("panel");
        const context = canvas.getContext("2d");
        context.fillStyle = "rgb(255, 0, 255)";
        context.fillRect(0, 0, canvas.width, canvas.height);""" + BREAK_HELPERS + break_it)
    viewer.wait_painted(painted)
    assert viewer.state()["connected"]
    assert viewer.script("return window.harrowTestSockets.length") == 2, "not one new connection"
    assert differences(viewer.pixels(), shown) is None, differences(viewer.pixels(), shown)

    statuses = viewer.script("return window.harrowTestStatus")
    lost = [text for text in statuses if text is not None]
    assert lost and "connection lost" in lost[0] and "reconnecting" in lost[0], statuses
    assert statuses[-1] is None, f"the status line stays after frames came again: {statuses}"
