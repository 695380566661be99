// The lossless encoders a changed frame could go to a browser in, on the panel's own frames:
// harrowPanel's descriptor on the runtime's headless path, the inputs changing as in every panel
// benchmark (the scale turning half a degree a frame, the warnings and the mode switching now
// and then), the frames read back into the pixel cache and kept. Each run encodes these frames
// one after the other, converted to top-down RGBA first as the encoder thread does:
//
//   BM_Encode/encoder:E/effort:F/region:R
//     encoder  0 libpng, 1 libspng, 2 libwebp lossless
//     effort   0 fastest: zlib level 1 without filtering (PNG), lossless preset 0 (WebP)
//              1 zlib level 1 with the adaptive filter choice (PNG), lossless preset 1 (WebP)
//              2 the library's defaults: zlib level 6, adaptive filters (PNG); quality 75,
//                method 4 (WebP)
//              3 zlib's run-length strategy with the adaptive filter choice (PNG only)
//              4 zlib's run-length strategy without filtering (PNG only)
//     region   0 the whole frame, 1 the region that changed in one frame's step
//   BM_EncodeRegion/region:R  the chosen encoder as harrow::serve::encode_region runs it
//   BM_ChangedRegion          finding the changed region of a frame
//
// The frames: the scale at 12 angles every 30 degrees round, and at each the frame after it (the
// scale half a degree on, a step of the inputs of the panel benchmarks); the warnings and the
// mode differ between angles. Counters: bytes (mean encoded size), region_pixels (mean pixels
// encoded), pieces (frames or regions cycled through). Reproduce:
// build/<yours>/bench/runtime/frame_encoder_bench
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stdlib.h>
#include <unistd.h>
#ifdef HARROW_BENCH_WEBP
#include <webp/encode.h>
#endif

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "application_record.h"
#include "frame_encoder.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "panel_inputs.h"

namespace {

using harrow::serve::FrameView;
using harrow::serve::Region;

struct Frame {
  std::vector<std::uint8_t> bgra;
  std::int32_t width = 0;
  std::int32_t height = 0;

  [[nodiscard]] FrameView view() const { return {bgra, width, height}; }
};

constexpr int kWarmFrames = 30;
constexpr int kAngles = 12;  // the scale every 30 degrees round (change_inputs: half a degree a frame)
constexpr std::int64_t kFramesPerAngle = 60;

// The panel's frames, drawn once for every run: at each angle a frame and the one after it
// (the scale half a degree on), in that order.
const std::vector<Frame>& panel_frames() {
  static const std::vector<Frame> frames = [] {
    std::vector<Frame> kept;
    setenv("HARROW_HEADLESS", "1", 1);
    Application* application = Application_Allocate(&g_application_data, nullptr);
    if (application == nullptr || Application_CreateWindow(application, 0) == 0) {
      Application_Free(application);
      return kept;
    }
    for (std::int64_t frame = 0; frame < kWarmFrames; ++frame) {
      change_inputs(application, frame);
      Application_Draw(application);
    }
    // A snapshot makes the runtime read every frame back from then on.
    const std::string path = "/tmp/harrow_frame_encoder_bench." + std::to_string(getpid()) + ".bmp";
    Application_TakeSnapshot(application, path.c_str());
    std::remove(path.c_str());
    for (int angle = 0; angle < kAngles; ++angle) {
      for (std::int64_t step = 0; step < 2; ++step) {
        change_inputs(application, angle * kFramesPerAngle + step);
        Application_Draw(application);
        Application_WaitForFrame(application, 1000);
        std::lock_guard guard(application->frameMutex);
        kept.push_back(
            {application->pixelCache, application->pixelCacheWidth, application->pixelCacheHeight});
      }
    }
    Application_Free(application);
    return kept;
  }();
  return frames;
}

struct Piece {
  std::size_t frame = 0;
  Region region;
};

// What a run encodes: every frame whole, or at every angle what changed in the step after it.
std::vector<Piece> pieces(bool changed) {
  const std::vector<Frame>& frames = panel_frames();
  std::vector<Piece> out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!changed) {
      out.push_back({i, {0, 0, frames[i].width, frames[i].height}});
    } else if (i % 2 == 1) {
      out.push_back({i, harrow::serve::changed_region(frames[i - 1].view(), frames[i].view())});
    }
  }
  return out;
}

// ---- The encoders, each from top-down RGBA to a file in memory ---------------------------

void png_append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void png_flush(png_structp /*png*/) {}

std::size_t encode_libpng(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, int effort,
                          std::vector<std::uint8_t>& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, png_append, png_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (effort == 0) {
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else if (effort == 1) {
    png_set_compression_level(png, 1);
  } else if (effort == 3) {
    png_set_compression_strategy(png, 3);  // Z_RLE
  } else if (effort == 4) {
    png_set_compression_strategy(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  const auto stride = static_cast<std::size_t>(width) * 4;
  for (std::int32_t y = 0; y < height; ++y) {
    png_write_row(png, rgba + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

std::size_t encode_libspng(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, int effort,
                           std::vector<std::uint8_t>& out) {
  spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(context, &header);
  if (effort == 0) {
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  } else if (effort == 1) {
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, 1);
  } else if (effort == 3) {
    spng_set_option(context, SPNG_IMG_COMPRESSION_STRATEGY, 3);  // Z_RLE
  } else if (effort == 4) {
    spng_set_option(context, SPNG_IMG_COMPRESSION_STRATEGY, 3);
    spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  }
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::size_t length = 0;
  if (spng_encode_image(context, rgba, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    int error = 0;
    void* buffer = spng_get_png_buffer(context, &length, &error);
    if (buffer != nullptr) {
      out.assign(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
      free(buffer);  // NOLINT(cppcoreguidelines-no-malloc): spng's buffer
    }
  }
  spng_ctx_free(context);
  return length;
}

#ifdef HARROW_BENCH_WEBP
std::size_t encode_libwebp(const std::uint8_t* rgba, std::int32_t width, std::int32_t height, int effort,
                           std::vector<std::uint8_t>& out) {
  WebPConfig config;
  WebPPicture picture;
  if (WebPConfigInit(&config) == 0 || WebPPictureInit(&picture) == 0) {
    return 0;
  }
  config.lossless = 1;
  config.exact = 1;  // every byte kept, as the PNG encoders do
  if (effort < 2 && WebPConfigLosslessPreset(&config, effort) == 0) {
    return 0;
  }
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  std::size_t length = 0;
  if (WebPPictureImportRGBA(&picture, rgba, width * 4) != 0 && WebPEncode(&config, &picture) != 0) {
    length = writer.size;
    out.assign(writer.mem, writer.mem + writer.size);
  }
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  return length;
}
#endif

using Encoder = std::size_t (*)(const std::uint8_t*, std::int32_t, std::int32_t, int,
                                std::vector<std::uint8_t>&);
#ifdef HARROW_BENCH_WEBP
constexpr Encoder kEncoders[] = {encode_libpng, encode_libspng, encode_libwebp};
#else
constexpr Encoder kEncoders[] = {encode_libpng, encode_libspng, nullptr};
#endif

void BM_Encode(benchmark::State& state) {
  const std::vector<Frame>& frames = panel_frames();
  if (frames.empty()) {
    state.SkipWithError("no headless panel");
    return;
  }
  const Encoder encode = kEncoders[state.range(0)];
  if (encode == nullptr) {
    state.SkipWithError("built without libwebp");
    return;
  }
  const auto effort = static_cast<int>(state.range(1));
  const std::vector<Piece> work = pieces(state.range(2) != 0);
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> out;
  // Sizes once per piece, so the means do not depend on where the timed loop stops.
  double bytes = 0;
  double pixels = 0;
  for (const Piece& piece : work) {
    harrow::serve::copy_region_rgba(frames[piece.frame].view(), piece.region, rgba);
    const std::size_t length = encode(rgba.data(), piece.region.width, piece.region.height, effort, out);
    if (length == 0) {
      state.SkipWithError("the encoder failed");
      return;
    }
    bytes += static_cast<double>(length);
    pixels += static_cast<double>(piece.region.width) * piece.region.height;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const Piece& piece = work[i];
    harrow::serve::copy_region_rgba(frames[piece.frame].view(), piece.region, rgba);
    benchmark::DoNotOptimize(encode(rgba.data(), piece.region.width, piece.region.height, effort, out));
    i = (i + 1) % work.size();
  }
  const auto n = static_cast<double>(work.size());
  state.counters["bytes"] = bytes / n;
  state.counters["region_pixels"] = pixels / n;
  state.counters["pieces"] = n;
}
BENCHMARK(BM_Encode)
    ->ArgNames({"encoder", "effort", "region"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}, {0, 1}})
    ->ArgsProduct({{2}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_EncodeRegion(benchmark::State& state) {
  const std::vector<Frame>& frames = panel_frames();
  if (frames.empty()) {
    state.SkipWithError("no headless panel");
    return;
  }
  const std::vector<Piece> work = pieces(state.range(0) != 0);
  double bytes = 0;
  for (const Piece& piece : work) {
    const harrow::serve::EncodedRegion encoded =
        harrow::serve::encode_region(frames[piece.frame].view(), piece.region);
    if (encoded.error != harrow::serve::EncodeError::kNone) {
      state.SkipWithError(std::string(harrow::serve::describe(encoded.error)).c_str());
      return;
    }
    bytes += static_cast<double>(encoded.bytes.size());
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const Piece& piece = work[i];
    benchmark::DoNotOptimize(harrow::serve::encode_region(frames[piece.frame].view(), piece.region));
    i = (i + 1) % work.size();
  }
  state.counters["bytes"] = bytes / static_cast<double>(work.size());
}
BENCHMARK(BM_EncodeRegion)->ArgName("region")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_ChangedRegion(benchmark::State& state) {
  const std::vector<Frame>& frames = panel_frames();
  if (frames.empty()) {
    state.SkipWithError("no headless panel");
    return;
  }
  std::size_t i = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(harrow::serve::changed_region(frames[i - 1].view(), frames[i].view()));
    i = i + 2 < frames.size() ? i + 2 : 1;
  }
}
BENCHMARK(BM_ChangedRegion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
