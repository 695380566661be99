// harrowSim addresses the display plug-in's control_panel record through its own table of
// fields; the table must agree with the panel's record in the plug-in build.

#include "panel.h"

#include <gtest/gtest.h>
#include <harrow/panel/control_panel.h>

#include <cstddef>
#include <string>

namespace harrow::test {
namespace {

struct RecordField {
  const char* name;
  std::size_t offset;
  std::size_t size;
};

#define HARROW_RECORD_FIELD(name) \
  { #name, offsetof(control_panel, name), sizeof(control_panel::name) }

TEST(PanelLayout, TheFieldTableMatchesTheControlPanelRecord) {
  const RecordField record[] = {
      HARROW_RECORD_FIELD(rightWarning), HARROW_RECORD_FIELD(leftWarning), HARROW_RECORD_FIELD(mode),
      HARROW_RECORD_FIELD(scaleAngle),   HARROW_RECORD_FIELD(knobValue),   HARROW_RECORD_FIELD(toggleState),
  };
  ASSERT_EQ(std::size(record), std::size(sim::kPanelFields));
  for (const RecordField& f : record) {
    SCOPED_TRACE(f.name);
    const sim::PanelField* field = sim::find_panel_field(f.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->offset, f.offset);
    EXPECT_EQ(field->type == sim::PanelFieldType::kByte ? 1u : 4u, f.size);
  }
  EXPECT_EQ(sim::find_panel_field("knobValue")->type, sim::PanelFieldType::kFloat32);
  EXPECT_EQ(sim::find_panel_field("mode")->type, sim::PanelFieldType::kInt32);
}

}  // namespace
}  // namespace harrow::test
