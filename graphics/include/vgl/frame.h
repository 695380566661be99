#ifndef VGL_FRAME_H
#define VGL_FRAME_H

/* Frames that cost nothing when they do not change. Between vglBeginFrame and vglEndFrame the
 * library's GL calls are recorded, with the data they read (matrices, vertex arrays), instead
 * of being sent; vglEndFrame sends them only when they differ from the last frame it sent, so
 * a frame that would draw exactly what the screen shows is neither rasterised nor shown again.
 * The same calls draw the same picture because every frame starts from vglReset's whole-frame
 * state on a cleared drawable (vglClearFrame, vgl/context.h). A call that cannot be recorded (a query, a
 * texture upload, a display list being compiled) sends the frame so far and the rest of the
 * frame goes straight to GL; such a frame is always drawn, and so is the frame after it. */

#include "vgl/types.h"

// NOLINTBEGIN(readability-identifier-naming): the graphics library's interface

#ifdef __cplusplus
extern "C" {
#endif

/* Starts recording the calling thread's frame; the context must exist. */
void vglBeginFrame(void);

/* Ends the frame: 1 when its calls went to GL (the caller shows it), 0 when it equals the last
 * frame sent and nothing was sent (the drawable still holds that frame). */
vgl_boolean vglEndFrame(void);

/* The next frame is sent whatever it holds: the drawable lost or changed its content (an
 * expose, a new size, another screen state). */
void vglForgetLastFrame(void);

/* With 1, every frame goes straight to GL and is drawn (nothing recorded), as before the
 * recorder; for comparisons. One setting for the process. */
void vglDrawEveryFrame(vgl_boolean on);

/* With 1, a recorded frame is sent in parts: GL is flushed after every few draws, so that a
 * rasteriser running beside the sending thread starts on the first part while the rest is sent.
 * That pays where the rasteriser has a core to itself and costs where it shares the sender's
 * cores, which the library cannot tell; the caller chooses by timing frames sent both ways. The
 * picture is the same either way. Off until set; one setting for the process. */
void vglSendFramesInParts(vgl_boolean on);

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
