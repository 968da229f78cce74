// The main-thread rule, checked: the headers reserve making and destroying objects,
// running a frame and draining the main-thread queue for the main thread, which is the
// thread of the current engine. Debug builds check those calls: one from another thread
// logs what was called and aborts, so the fault shows where it is made instead of as a
// race later. Release builds check nothing.
#pragma once

namespace lumora {

// True on the current engine's thread, and on any thread while there is no engine.
bool OnMainThread();
// Logs `what` and aborts unless OnMainThread().
void CheckMainThread(const char* what);

}  // namespace lumora

#ifdef NDEBUG
#define LUMORA_MAIN_THREAD_ONLY() ((void)0)
#else
#define LUMORA_MAIN_THREAD_ONLY() ::lumora::CheckMainThread(__func__)
#endif
