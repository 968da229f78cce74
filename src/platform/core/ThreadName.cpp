/*
 * Gets and sets the calling thread's name through pthreads; the zero-filled 16-byte buffer keeps a
 * cut name terminated, which strncpy alone would not.
 */
#include "platform/core/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace lumora {

void NameThisThread(const char* name) {
  char cut[16] = {};
  std::strncpy(cut, name, sizeof(cut) - 1);
  pthread_setname_np(pthread_self(), cut);
}

std::string ThisThreadName() {
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0) return {};
  return name;
}

}  // namespace lumora
