#ifndef HARROW_RUNTIME_APPLICATION_H
#define HARROW_RUNTIME_APPLICATION_H

// The runtime's entry points: one Application record binds a panel descriptor to a window (or a
// headless drawable), an OpenGL context, a drawing thread, the input queues and the graphics
// context. Every function takes the record first and accepts a null record (returning 0, null
// or nothing), except Application_Draw, which requires one.

#include <cstdint>

#include "harrow/runtime/panel_contract.h"

extern "C" {

typedef struct Application Application;

// A window as the runtime names it: the X window id, 1 for a headless drawable, 0 for none.
typedef std::uintptr_t ApplicationWindow;

// `moduleHandle` is any address inside the module that hosts the panel (the plug-in passes one
// of its own functions); null means the running program. It names the preferences file.
Application* Application_Allocate(const PanelDescriptor* descriptor, const void* moduleHandle);
void Application_Free(Application* application);
// Frees the record without waiting for its drawing thread, for a caller that must not wait: an
// unload hook runs under the dynamic loader's lock, which the GL driver may need to finish a
// frame. The snapshot is written before it returns; the thread then ends its frame, releases its
// window, GL context and connection, and frees the record itself.
void Application_Release(Application* application);
void Application_Reset(Application* application);
// 1 when a window exists afterwards, else 0. `parentWindow` 0 makes a top-level window.
int Application_CreateWindow(Application* application, ApplicationWindow parentWindow);
int Application_Draw(Application* application);
int Application_RefreshCallback(Application* application, void (*function)());
std::uint32_t Application_Cancelled(Application* application);
void Application_EnterIOMutex(Application* application);
void Application_EndIOMutex(Application* application);
void Application_setBackgroundColorIndex(Application* application, const vgl_color* colorTable,
                                         std::uint32_t index);
const PanelDescriptor* Application_GetParams(Application* application);
ApplicationWindow Application_GetWindow(Application* application);
void* Application_GetLayerContext(Application* application, std::uint32_t index);
KeyboardContext* Application_GetKeyboardContext(Application* application, std::uint32_t index);
PointerContext* Application_GetPointerContext(Application* application, std::uint32_t index);
// The first context with that id; with id -1 the first context at all; null when none.
KeyboardContext* Application_FindKeyboardContext(Application* application, std::int32_t id);
PointerContext* Application_FindPointerContext(Application* application, std::int32_t id);

void Application_UseSystemEvents(Application* application, std::uint8_t flag);
void Application_ShowEventCursors(Application* application, std::uint8_t flag);
double Application_GetMousePosX(Application* application);
double Application_GetMousePosY(Application* application);
void Application_SetMousePos(Application* application, double x, double y, std::int32_t pointerId);

// Writes the last frame as a 32-bit bitmap file: 1 written, 0 not (null record, no pixel cache,
// or the file cannot be written whole; an existing file is then left as it was).
int Application_TakeSnapshot(Application* application, const char* path);

// Client size of a headless panel (the design size unless set here), before its window is
// created: 1 accepted, 0 refused (window exists, or a size outside 1..16384).
int Application_SetClientSize(Application* application, std::int32_t width, std::int32_t height);

}  // extern "C"

#endif
