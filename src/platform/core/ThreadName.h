// ThreadName: names the calling thread, so that a debugger, `top -H` and a crash report
// show what each of the app's threads is. Linux keeps 15 characters; longer names are cut.
#pragma once

#include <pthread.h>

#include <string>

namespace lumora {

inline void NameThisThread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace lumora
