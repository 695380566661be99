// A simulator that runs with floating-point traps on: the panel's drawing, on its own thread,
// must never raise a signal in the host, and the host's own trap settings stay as they were.

#include <fenv.h>
#include <gtest/gtest.h>

#include <limits>

#include "plugin_host.h"

namespace harrow::testing {
namespace {

TEST(PluginInATrappingHost, DrawingNeverRaisesAFloatingPointSignal) {
  setenv("HARROW_HEADLESS", "1", 1);
  unsetenv("HARROW_SNAPSHOT");
  constexpr int kTraps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  feclearexcept(FE_ALL_EXCEPT);
  ASSERT_NE(feenableexcept(kTraps), -1);
  {
    PanelPlugin plugin;  // the load hook and the drawing thread start with the traps on
    ASSERT_TRUE(plugin.load());
    ASSERT_EQ(plugin.x.init(), 1);
    const float angles[] = {0.0f,
                            -45.0f,
                            1.0e30f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::denorm_min()};
    for (const float angle : angles) {
      plugin.write_inputs([&](control_panel& p) {
        p.scaleAngle = angle;
        p.mode = 2;
        p.leftWarning = 1;
      });
      ASSERT_TRUE(plugin.draw_and_wait()) << angle;
    }
    EXPECT_EQ(fegetexcept(), kTraps) << "the host's traps are left on";
    plugin.unload();
  }
  EXPECT_EQ(fegetexcept(), kTraps);
  fedisableexcept(kTraps);
}

}  // namespace
}  // namespace harrow::testing
