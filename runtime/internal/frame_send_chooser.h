#ifndef HARROW_RUNTIME_FRAME_SEND_CHOOSER_H
#define HARROW_RUNTIME_FRAME_SEND_CHOOSER_H

// How the drawing thread sends its frames to GL: whole, or in parts that a rasteriser thread can
// start on while the rest is sent (vglSendFramesInParts). Parts pay where the rasteriser has a
// core to itself (a frame then takes about its rasterisation alone) and cost where it shares the
// sending thread's cores (every part wakes all its threads), which neither the runtime nor the
// library can know of a driver. So the chooser times frames sent each way, from the send until
// the frame is shown, and keeps the way whose recent frames were faster by their median. It
// sends runs of frames one way: the kept way, then a trial of kTrialFrames the other way, since
// the machine's load and the frames change; the trial is compared with the kept run's last
// frames, timed just before it. The first run is whole and twice as long: its first frames,
// which upload the panel's textures and build the driver's shaders, have left the ring of the
// times compared when parts are first tried. The picture is the same either way.

#include <array>
#include <atomic>

namespace harrow::runtime {

class FrameSendChooser {
 public:
  static constexpr int kTrialFrames = 16;
  static constexpr int kKeptFrames = 240;
  // A trial takes over only when faster by this share: the frames' content and the machine's
  // load vary more from run to run than by a few percent.
  static constexpr double kMargin = 0.05;

  // The way of the next frame: true for in parts.
  bool choose();
  // The time of the frame sent the way choose() last gave; a frame not timed leaves the run
  // where it was.
  void record(double milliseconds);

 private:
  // The latest frames timed one way: a trial's, or the kept run's last.
  struct Way {
    std::array<double, kTrialFrames> times{};  // a ring
    int count = 0;
    int next = 0;
    void add(double milliseconds);
    double median() const;
  };
  std::array<Way, 2> ways_;  // [0] whole, [1] in parts
  bool kept_ = false;
  bool current_ = false;
  int left_ = 2 * kTrialFrames;  // frames left in the current run
  // Kept runs start short, so that a choice made while the panel warms up is soon tried again,
  // and double up to kKeptFrames.
  int kept_run_ = 2 * kTrialFrames;
};

// The machine decides which way is faster, not the panel: the drawing threads use one chooser
// for the process, so that a panel opened again starts from what the last one found. Its mutex
// covers a released panel's thread still ending its frame while a new one draws.
bool choose_frame_send_way();
void record_frame_send_time(double milliseconds);

// For comparisons: every frame sent whole or in parts instead of as the chooser says. Read by
// the drawing thread at each frame.
enum class FrameSendWay { kChosen, kWhole, kInParts };
extern std::atomic<FrameSendWay> frame_send_way;

}  // namespace harrow::runtime

#endif
