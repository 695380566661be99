#ifndef VGL_GL_FRAME_RECORDER_H
#define VGL_GL_FRAME_RECORDER_H

// When this is set, vglBeginFrame records nothing and every frame goes straight to GL and is
// drawn: the frames the skipping of unchanged frames is checked against. Off unless a test or
// vglDrawEveryFrame sets it; one setting for the process, read at
// vglBeginFrame.
extern bool vgl_frames_without_skip;

// Frames sent to GL, of them those replayed in parts, and frames found equal to the last one
// (not sent) since vglInit.
struct vgl_frame_counts {
  long sent;
  long sent_in_parts;
  long skipped;
};
vgl_frame_counts vgl_frame_recorder_counts();

// vglInit's: a new context has drawn nothing yet.
void vgl_reset_frame_recorder();

#endif
