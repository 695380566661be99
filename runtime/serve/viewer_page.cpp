/*
 * Holds the viewer page as one raw string literal, returned as a view. Its script connects to /ws
 * with the page's own query, so a token in it is passed on. It draws each frame update onto a
 * canvas in arrival order and turns primary-pointer events into down, up, move and leave messages.
 * On an update it cannot draw, it closes the socket; the close handler reconnects after a delay
 * that doubles from 500 ms up to 5000 ms and resets once frames arrive again. Connection and paint
 * counters are exposed on window.harrowViewer.
 */
#include "viewer_page.h"

namespace harrow::serve {

// One document, nothing loaded beside it. The script reads the frame updates of
// frame_encoder.h (a 32-byte little-endian header, then a PNG) and writes the pointer messages
// of input_messages.h; the server closes a viewer on a malformed message, so every message
// sent here is checked against those limits first.
std::string_view viewer_page() {
  // The literal has static storage, so the returned view stays valid for the whole program. The
  // script's limits mirror input_messages.h. A pointer at 2.5 CSS pixels on a 768-wide canvas
  // shown 384 wide gives floor(2.5*768/384) = 5, clamped to ±65536. A move is sent only while some
  // button bit within 31 is held. The held mask records the downs the page has sent, so
  // pointercancel can release each one, and it is zeroed when the socket closes.
  return R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>harrow panel</title>
<link rel="icon" href="data:,">
<style>
  html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #1e1e1e; }
  #panel {
    position: absolute; display: block; touch-action: none; user-select: none; -webkit-user-select: none;
  }
  #status {
    position: fixed; top: 0; left: 0; right: 0; margin: 0; padding: 6px 10px;
    font: 14px/1.3 system-ui, sans-serif; text-align: center; color: #fff; background: rgba(150, 30, 30, 0.9);
  }
  #status[hidden] { display: none; }
</style>
</head>
<body>
<canvas id="panel" width="768" height="400"></canvas>
<p id="status" role="status">connecting</p>
<script>
"use strict";
(() => {
  const kHeaderSize = 32;
  const kVersion = 1;
  const kFormatPng = 1;
  const kCoordinateLimit = 65536;
  const kMaxButton = 4;
  const kButtonMask = 31;
  const kPaintsKept = 1000;
  const kFirstDelayMs = 500;
  const kLongestDelayMs = 5000;
  // The DOM's `buttons` bit of each `button` number (left, middle, right, back, forward).
  const kButtonBits = [1, 4, 2, 8, 16];

  const canvas = document.getElementById("panel");
  const context = canvas.getContext("2d", { alpha: false });
  const status = document.getElementById("status");

  const viewer = { connected: false, framesPainted: 0, lastCounter: null, paints: [] };
  window.harrowViewer = viewer;

  // Never larger than the frame (no blur from scaling up); smaller, aspect kept, when the
  // window is. Centred on whole pixels, so a frame shown 1:1 is not resampled half a pixel off.
  function fit() {
    const scale = Math.min(1, window.innerWidth / canvas.width, window.innerHeight / canvas.height);
    const width = canvas.width * scale;
    const height = canvas.height * scale;
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    canvas.style.left = Math.max(0, Math.floor((window.innerWidth - width) / 2)) + "px";
    canvas.style.top = Math.max(0, Math.floor((window.innerHeight - height) / 2)) + "px";
  }
  window.addEventListener("resize", fit);
  fit();

  function show_status(text) {
    status.textContent = text;
    status.hidden = false;
  }

  // The header of a frame update, or null when the message is not one this page can draw.
  function parse_update(buffer) {
    if (!(buffer instanceof ArrayBuffer) || buffer.byteLength < kHeaderSize) {
      return null;
    }
    const view = new DataView(buffer);
    if (view.getUint8(0) !== 0x48 || view.getUint8(1) !== 0x52 || view.getUint8(2) !== 0x57 ||
        view.getUint8(3) !== 0x46) {
      return null;
    }
    const update = {
      version: view.getUint16(4, true),
      format: view.getUint16(6, true),
      frame_width: view.getUint16(8, true),
      frame_height: view.getUint16(10, true),
      x: view.getUint16(12, true),
      y: view.getUint16(14, true),
      width: view.getUint16(16, true),
      height: view.getUint16(18, true),
      image_size: view.getUint32(20, true),
      counter: Number(view.getBigUint64(24, true)),
    };
    if (update.version !== kVersion || update.format !== kFormatPng ||
        update.image_size !== buffer.byteLength - kHeaderSize || update.frame_width === 0 ||
        update.frame_height === 0 || update.width === 0 || update.height === 0 ||
        update.x + update.width > update.frame_width || update.y + update.height > update.frame_height) {
      return null;
    }
    update.whole = update.x === 0 && update.y === 0 && update.width === update.frame_width &&
                   update.height === update.frame_height;
    update.image = new Blob([new Uint8Array(buffer, kHeaderSize)], { type: "image/png" });
    return update;
  }

  // False when the update cannot be drawn: a region of a frame of another size has nothing
  // under it to draw over.
  function paint(update, bitmap) {
    if (canvas.width !== update.frame_width || canvas.height !== update.frame_height) {
      if (!update.whole) {
        bitmap.close();
        return false;
      }
      canvas.width = update.frame_width;
      canvas.height = update.frame_height;
      fit();
    }
    context.drawImage(bitmap, update.x, update.y);
    bitmap.close();
    viewer.framesPainted += 1;
    viewer.lastCounter = update.counter;
    viewer.paints.push([update.counter, performance.timeOrigin + performance.now()]);
    if (viewer.paints.length > kPaintsKept) {
      viewer.paints.splice(0, viewer.paints.length - kPaintsKept);
    }
    return true;
  }

  // Images decode in parallel but are drawn in the order they came: a small region must never
  // be drawn before the larger update that precedes it.
  let drawn = Promise.resolve();

  // Every update is drawn over the one before it, so one that cannot be drawn leaves the canvas
  // wrong until a whole frame comes: the connection is dropped, and the reconnection brings one.
  function receive(ws, buffer) {
    const update = parse_update(buffer);
    if (update === null) {
      console.warn("harrow: a message that is not a frame update; reconnecting");
      ws.close();
      return;
    }
    const decoded =
        createImageBitmap(update.image, { premultiplyAlpha: "none", colorSpaceConversion: "none" });
    drawn = drawn.then(() => decoded).then(
        (bitmap) => {
          if (!paint(update, bitmap)) {
            console.warn("harrow: a region of a frame of another size; reconnecting");
            ws.close();
          }
        },
        (error) => {
          console.warn("harrow: a frame update could not be decoded; reconnecting:", error);
          ws.close();
        });
  }

  let socket = null;
  let delay_ms = kFirstDelayMs;

  function connect() {
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    const ws = new WebSocket(scheme + location.host + "/ws" + location.search);
    ws.binaryType = "arraybuffer";
    socket = ws;
    let framed = false;
    ws.onopen = () => {
      viewer.connected = true;
    };
    ws.onmessage = (event) => {
      if (typeof event.data === "string") {
        return;
      }
      if (!framed) {
        // Frames flow again: the next loss starts its back-off afresh.
        framed = true;
        delay_ms = kFirstDelayMs;
        status.hidden = true;
      }
      receive(ws, event.data);
    };
    ws.onclose = (event) => {
      if (socket !== ws) {
        return;
      }
      socket = null;
      viewer.connected = false;
      held = 0;
      const why = event.reason ? " (" + event.reason + ")" : "";
      show_status("connection lost" + why + ", reconnecting");
      setTimeout(connect, delay_ms);
      delay_ms = Math.min(delay_ms * 2, kLongestDelayMs);
    };
  }

  function send(text) {
    if (socket !== null && socket.readyState === WebSocket.OPEN) {
      socket.send(text);
    }
  }

  // Frame pixels under the pointer; far outside while a drag holds it, within the readers' limit.
  function position(event) {
    const rect = canvas.getBoundingClientRect();
    const clamp = (v) => Math.max(-kCoordinateLimit, Math.min(kCoordinateLimit, v));
    const x = Math.floor((event.clientX - rect.left) * canvas.width / rect.width);
    const y = Math.floor((event.clientY - rect.top) * canvas.height / rect.height);
    return clamp(Number.isFinite(x) ? x : 0) + " " + clamp(Number.isFinite(y) ? y : 0);
  }

  // The buttons this page has said are down, so a cancelled gesture can release them.
  let held = 0;

  function press(event, button) {
    held |= kButtonBits[button];
    send("down " + position(event) + " " + button);
  }

  function release(event, button) {
    held &= ~kButtonBits[button];
    send("up " + position(event) + " " + button);
  }

  const valid_button = (button) => Number.isInteger(button) && button >= 0 && button <= kMaxButton;

  // The panel has one pointer: a second finger is not a second one.
  canvas.addEventListener("pointerdown", (event) => {
    if (!event.isPrimary || !valid_button(event.button)) {
      return;
    }
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    press(event, event.button);
  });

  canvas.addEventListener("pointermove", (event) => {
    if (!event.isPrimary) {
      return;
    }
    // A second button pressed or released while one is held comes as a move.
    if (valid_button(event.button)) {
      const bit = kButtonBits[event.button];
      if ((event.buttons & bit) !== 0 && (held & bit) === 0) {
        press(event, event.button);
        return;
      }
      if ((event.buttons & bit) === 0 && (held & bit) !== 0) {
        release(event, event.button);
        return;
      }
    }
    const buttons = event.buttons & kButtonMask;
    if (buttons !== 0) {
      send("move " + position(event) + " " + buttons);
    }
  });

  canvas.addEventListener("pointerup", (event) => {
    if (!event.isPrimary || !valid_button(event.button)) {
      return;
    }
    release(event, event.button);
  });

  function left(event) {
    if (!event.isPrimary) {
      return;
    }
    if (event.type === "pointercancel") {
      for (let button = 0; button <= kMaxButton; ++button) {
        if ((held & kButtonBits[button]) !== 0) {
          release(event, button);
        }
      }
    }
    if ((event.buttons & kButtonMask) === 0 && held === 0) {
      send("leave");
    }
  }
  canvas.addEventListener("pointerleave", left);
  canvas.addEventListener("pointercancel", left);
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  connect();
})();
</script>
</body>
</html>
)html";
}

}  // namespace harrow::serve
