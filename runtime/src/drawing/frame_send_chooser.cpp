/*
 * Chooses between two ways of sending a frame by timing both. Before each frame the caller asks
 * choose_frame_send_way, and after it reports the time with record_frame_send_time; both go
 * through one chooser under one mutex, so a record always counts against the way just chosen. The
 * kept way runs for stretches that grow longer each time, and each stretch is followed by a short
 * trial of the other way.
 */
#include "frame_send_chooser.h"

#include <algorithm>
#include <mutex>

namespace harrow::runtime {

std::atomic<FrameSendWay> frame_send_way{FrameSendWay::kChosen};

namespace {

std::mutex g_chooser_mutex;
FrameSendChooser g_chooser;  // guarded by g_chooser_mutex

}  // namespace

bool choose_frame_send_way() {
  std::lock_guard guard(g_chooser_mutex);
  return g_chooser.choose();
}

void record_frame_send_time(double milliseconds) {
  std::lock_guard guard(g_chooser_mutex);
  g_chooser.record(milliseconds);
}

// The times form a ring. Once it is full, each new time replaces the oldest one, and count stays
// at the ring's size.
void FrameSendChooser::Way::add(double milliseconds) {
  times[next] = milliseconds;
  next = (next + 1) % static_cast<int>(times.size());
  count = std::min(count + 1, static_cast<int>(times.size()));
}

double FrameSendChooser::Way::median() const {
  auto sorted = times;
  const auto middle = sorted.begin() + count / 2;
  std::nth_element(sorted.begin(), middle, sorted.begin() + count);
  return *middle;
}

bool FrameSendChooser::choose() {
  if (left_ == 0) {
    const bool trial_ended = current_ != kept_;
    // The tried way is kept only when its median beats the kept way's median by more than the
    // fraction kMargin, so two ways that are nearly equal do not swap back and forth.
    if (trial_ended && ways_[current_].median() < ways_[kept_].median() * (1.0 - kMargin)) {
      kept_ = current_;
    }
    // After a trial, control returns to the kept way; after a kept run, the other way is tried.
    const bool next = trial_ended ? kept_ : !kept_;
    if (next == kept_) {
      left_ = kept_run_;
      // Each kept run doubles the next one, up to kKeptFrames. Starting from 4, for example, the
      // runs are 4, 8, 16 frames, so trials come less and less often.
      kept_run_ = std::min(2 * kept_run_, kKeptFrames);
    } else {
      left_ = kTrialFrames;
    }
    current_ = next;
  }
  return current_;
}

void FrameSendChooser::record(double milliseconds) {
  // left_ counts down only here, so choose must be called once before each record for the runs to
  // end when planned.
  ways_[current_ ? 1 : 0].add(milliseconds);
  --left_;
}

}  // namespace harrow::runtime
