#ifndef VGL_LINES_DASH_WALK_H
#define VGL_LINES_DASH_WALK_H

// The walk of a dash pattern along a path, shared by straight edges (measured in pixels) and
// arcs (measured in degrees). The path is a parameter range walked upwards; the caller says
// where each pattern segment ends and draws the pieces.

#include <cstdint>

struct vgl_dash_walk_end {
  std::int32_t segment;  // the pattern segment the walk ends in
  float entered;         // where that segment was entered (the path's start for the first)
  float segment_end;     // where that segment would end, at or beyond the range's end
  bool advanced;         // the walk left the segment it started in
  bool stopped;          // `piece` asked to stop (no room for a dash)
  bool stalled;          // a whole pattern made no progress: the walk gave up
};

// Walks segment after segment from `segment`, which starts at `start` and ends at `first_end`,
// while the current segment ends no later than `finish`. For each segment passed, `piece(from,
// to, segment)` draws it if the pattern draws it and returns false to stop the walk;
// `next_end(from, segment)` gives where a segment entered at `from` ends. `next(segment)` is
// the pattern's following segment, `count` its number of segments.
template <typename Pattern, typename NextEnd, typename Piece>
vgl_dash_walk_end vgl_walk_dashes(const Pattern& pattern, std::int32_t segment, float start, float first_end,
                                  float finish, NextEnd&& next_end, Piece&& piece) {
  vgl_dash_walk_end walk{segment, start, first_end, false, false, false};
  std::int32_t no_progress = 0;
  while (walk.segment_end <= finish) {
    if (!piece(walk.entered, walk.segment_end, walk.segment)) {
      walk.stopped = true;
      return walk;
    }
    // A segment can vanish against a huge coordinate (x + length == x): give up once a whole
    // pattern makes no progress.
    no_progress = walk.segment_end == walk.entered ? no_progress + 1 : 0;
    if (no_progress > pattern.count) {
      walk.stalled = true;
      return walk;
    }
    walk.entered = walk.segment_end;
    walk.segment = pattern.next(walk.segment);
    walk.advanced = true;
    walk.segment_end = next_end(walk.entered, walk.segment);
  }
  return walk;
}

#endif
