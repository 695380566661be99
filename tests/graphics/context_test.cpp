// Context initialisation, per-frame reset, render mode, resource tables and the error list.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "context/default_tables.h"
#include "harrow/testing/gl_fixture.h"
#include "harrow/testing/gl_recorder.h"
#include "vgl/vgl.h"

namespace harrow::testing {
namespace {

using ContextTest = VglTest;

struct InitCase {
  const char* name;
  bool with_buffer;
  std::uint32_t buffer_width;
  std::uint32_t buffer_height;
  bool accepted;
};

constexpr std::array<InitCase, 9> kInitCases = {{
    {"no buffer, sizes 0", false, 0, 0, true},
    {"no buffer, width 64", false, 64, 0, false},
    {"no buffer, height 64", false, 0, 64, false},
    {"buffer 64 x 1024", true, 64, 1024, true},
    {"buffer 1024 x 1024", true, 1024, 1024, true},
    {"buffer width 96 not a power of two", true, 96, 64, false},
    {"buffer width 2048 too large", true, 2048, 64, false},
    {"buffer width 32 too small", true, 32, 64, false},
    {"buffer with sizes 0", true, 0, 0, false},
}};

TEST_F(ContextTest, InitChecksTheTextureBufferSizes) {
  std::vector<std::uint8_t> buffer(1024 * 1024 * 4, 0xAB);
  for (const InitCase& c : kInitCases) {
    SCOPED_TRACE(c.name);
    vgl_init_parameters p = default_parameters(surface_size());
    p.texture_buffer = c.with_buffer ? buffer.data() : nullptr;
    p.texture_buffer_width = c.buffer_width;
    p.texture_buffer_height = c.buffer_height;
    auto fresh = std::make_unique<vgl_statemachine>();
    std::memset(static_cast<void*>(fresh.get()), 0x5A, sizeof(vgl_statemachine));
    glob_pr_vglStatemachine = nullptr;
    EXPECT_EQ(vglInit(fresh.get(), &p), c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_EQ(glob_pr_vglStatemachine, fresh.get());
      EXPECT_EQ(fresh->errors.count, 0u);
    } else {
      EXPECT_EQ(glob_pr_vglStatemachine, nullptr);
      EXPECT_EQ(fresh->errors.count, 0x5A5A5A5Au) << "a rejected init writes nothing";
    }
    if (c.accepted && c.with_buffer) {
      const std::size_t used = std::size_t{c.buffer_width} * c.buffer_height * 4;
      EXPECT_EQ(buffer[0], 0);
      EXPECT_EQ(buffer[used - 1], 0);
      std::fill(buffer.begin(), buffer.end(), 0xAB);
    }
  }
  glob_pr_vglStatemachine = statemachine_.get();
}

TEST_F(ContextTest, InitRejectsMissingRecordAndScreenSize) {
  vgl_init_parameters p = default_parameters(surface_size());
  glob_pr_vglStatemachine = nullptr;
  EXPECT_EQ(vglInit(nullptr, &p), 0);
  EXPECT_EQ(vglInit(statemachine_.get(), nullptr), 0);
  p.screen_width = 0;
  EXPECT_EQ(vglInit(statemachine_.get(), &p), 0);
  p = default_parameters(surface_size());
  p.screen_height = 0;
  EXPECT_EQ(vglInit(statemachine_.get(), &p), 0);
  EXPECT_EQ(glob_pr_vglStatemachine, nullptr);
}

}  // namespace
}  // namespace harrow::testing
