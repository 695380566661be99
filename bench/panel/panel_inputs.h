#ifndef HARROW_BENCH_PANEL_INPUTS_H
#define HARROW_BENCH_PANEL_INPUTS_H

// The model's side of a changing frame, the same in every panel benchmark: the scale turns, the
// warnings and the mode switch now and then.

#include <cstdint>

#include "harrow/panel/control_panel.h"
#include "harrow/runtime/application.h"

inline void change_inputs(Application* application, std::int64_t frame) {
  auto* panel = static_cast<control_panel*>(Application_GetLayerContext(application, 0));
  if (panel == nullptr) {
    return;
  }
  Application_EnterIOMutex(application);
  panel->scaleAngle = static_cast<float>(frame % 720) * 0.5f - 180.0f;
  panel->leftWarning = static_cast<std::uint8_t>((frame / 30) % 2);
  panel->rightWarning = static_cast<std::uint8_t>((frame / 45) % 2);
  panel->mode = static_cast<std::int32_t>((frame / 60) % 4);
  Application_EndIOMutex(application);
}

#endif
