#ifndef HARROW_RUNTIME_DRIVER_GATE_H
#define HARROW_RUNTIME_DRIVER_GATE_H

// The gate the drawing threads pass to use the GL driver, closed while a process ends.
//
// A host may end at any moment: return from main, call exit, reach the end of an interpreter.
// Exit handlers run newest first, and the GL driver registers some of its own lazily (its shader
// compiler, at its first compile, on the drawing thread), so no exit handler of ours can be sure
// to run before the driver tears itself down. A drawing thread still compiling then crashes.
//
// What runs before every exit handler, whatever was registered and when, are the thread-local
// destructors of the thread that calls exit. Every thread that uses a panel gets one (ending
// guard, note_host_thread): as the thread ends it closes the gate and waits until no drawing
// thread is inside the driver. A drawing thread that meets the closed gate waits there, outside
// the driver and holding no lock of the panel's, until every thread that closed it is gone: a
// thread that merely returned is gone a moment later and the panels go on; a process that
// exits ends around the waiting threads, which never touch the driver again.
//
// A drawing thread that is ending anyway (its panel released or stopped, its window closed or
// its X server gone) is waited for, and passes the gate for its teardown while the closing thread
// waits: a window connection left open would hold up the GL library's own clean-up at exit.
//
// Exits from a thread that never used a panel are caught by an exit handler instead
// (application.cpp), which closes the gate the same way but runs only where the handlers
// registered after it let it.
//
// One gate per copy of the runtime (the program, the plug-in's body, the panel FMU); its state
// lives under its own mutex.

#include <sys/types.h>

#include <atomic>

namespace harrow::runtime {

enum class DriverWork : unsigned char {
  kFrames,    // opening and frames: waits while the gate is closed
  kTeardown,  // the thread's end: also passes while the closing thread still waits for it
};

// A drawing thread's use of the driver, from construction to destruction. Construction waits
// until the gate lets `work` pass, or gives up once `stop` is set (entered() is then false).
class DriverUse {
 public:
  explicit DriverUse(DriverWork work, const std::atomic<bool>* stop = nullptr);
  ~DriverUse();
  DriverUse(const DriverUse&) = delete;
  DriverUse& operator=(const DriverUse&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
};

// The drawing thread with this system id is to end (its panel released or stopped, or its loop
// over): closing the gate waits until it is gone.
void expect_drawing_thread_end(pid_t tid);

// A drawing thread's last step before it ends. Past it the thread frees what it owns and returns
// through the C and C++ libraries and the thread-exit hooks of the GL libraries, which must not
// run while a process ends either: waits as a teardown does. The thread counts as ending until it
// is gone from the system (expect_drawing_thread_end, said before its teardown).
void leave_driver_for_good();

// Gives the calling thread its ending guard (once per thread): when the thread ends, by
// returning or by exit, the gate closes for as long as it lives. Called at every entry point a
// host uses to open, drive, lock or release a panel.
void note_host_thread();

// How long a thread that closes the gate waits for the drawing threads: a host ends within it.
inline constexpr int kGateCloseLimitMs = 2000;

// Closes the gate for as long as the calling thread lives and waits, at most kGateCloseLimitMs,
// until no drawing thread uses the driver and the drawing threads that are to end are gone. True
// when that came first. Marks the calling thread as ending.
bool close_driver_gate();

// True on a thread that closed the gate (as it ends, or in the exit handler): such a thread
// must never wait for a drawing thread, which waits at the gate until it is gone.
bool this_thread_is_ending();

// True once the thread with this system id has ended: gone from the system, or a main thread
// that ended on its own while the others go on (a zombie until the process ends).
bool thread_gone(pid_t tid);

}  // namespace harrow::runtime

#endif
