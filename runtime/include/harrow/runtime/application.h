#ifndef HARROW_RUNTIME_APPLICATION_H
#define HARROW_RUNTIME_APPLICATION_H

// The runtime's entry points: one Application record binds a panel descriptor to a window (or a
// headless drawable), an OpenGL context, a drawing thread, the input queues and the graphics
// context. Every function takes the record first and accepts a null record (returning 0, null
// or nothing), except Application_Draw, which requires one.

#include <cstddef>
#include <cstdint>

#include "harrow/runtime/panel_contract.h"

// NOLINTBEGIN(readability-identifier-naming): the runtime's interface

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
// or the file cannot be written whole; an existing file is then left as it was). A headless
// panel without a snapshot at stop reads its frames back only from the first snapshot on: that
// one waits (at most 2 s) for the drawing thread to read back the frame it shows.
int Application_TakeSnapshot(Application* application, const char* path);

// Client size of a headless panel (the design size unless set here), before its window is
// created: 1 accepted, 0 refused (window exists, or a size outside 1..16384).
int Application_SetClientSize(Application* application, std::int32_t width, std::int32_t height);

// For a host that decides itself what HARROW_HEADLESS, HARROW_SNAPSHOT and the module's
// preferences file decide otherwise (the panel FMU: its `visible` argument and its parameters).
// Before the window is created: `headless` non-zero draws headless, zero opens a window (headless
// still when no display opens) whatever HARROW_HEADLESS says; no snapshot is written when the
// panel stops (the host takes its own with Application_TakeSnapshot); the placement is read from
// and written to `preferencesPath`, null or empty for nowhere (the default place). 1 accepted,
// 0 refused (null record, or the window exists).
int Application_SetHostChoices(Application* application, int headless, const char* preferencesPath);

// Serves the panel to web browsers: a page at http://HOST:PORT/ shows its frames live and sends
// the pointer's presses, moves and releases to the panel like the window's (ignored when
// `viewOnly` is non-zero). `address` is [HOST:]PORT: HOST 127.0.0.1 unless given, PORT 0 for a
// free one. Off loopback the page and its socket need a token: HARROW_SERVE_TOKEN when set, else
// a random one, carried in the URL. Before the window is created, once per record; the server
// ends with the record (or its release). 1 serving, with the page's URL in `message`; 0 not
// (a null argument, a window that exists, a second call, an address that cannot be bound), with
// the reason in `message`. `message` gets at most `messageSize` bytes, the last one 0.
int Application_Serve(Application* application, const char* address, int viewOnly, char* message,
                      std::size_t messageSize);

// Requests a frame and waits until a frame that started after the call has been drawn (so it
// shows every input written before the call), at most `limitMs` milliseconds: 1 drawn, 0 not
// (no drawing thread, the window closed, or the limit reached). Never call it holding the I/O
// lock, nor under the dynamic loader's lock.
int Application_WaitForFrame(Application* application, std::int32_t limitMs);

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
#endif
