// Names for the threads the app starts, so that a debugger, `top -H` or /proc shows what
// each one is ("image-decode", "media-render", ...). Any thread; names longer than 15
// characters are cut to 15, the system's limit.
#pragma once

#include <string>

namespace lumora {

// Names the calling thread.
void NameThisThread(const char* name);
inline void NameThisThread(const std::string& name) { NameThisThread(name.c_str()); }
// The calling thread's name ("" when the system does not say).
std::string ThisThreadName();

}  // namespace lumora
