/*
 * Turns a library name into a table of libmpv function pointers. A locked lookup comes first; on a
 * miss the library is opened, the fields are filled by symbol name, and the table enters a map
 * keyed by that name. A failure returns before the map is touched.
 */
#include "platform/services/media/MpvLibrary.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace lumora {

namespace {

template <typename Function>
bool Resolve(void* handle, const char* symbol, Function& out, std::string& missing) {
  out = reinterpret_cast<Function>(dlsym(handle, symbol));
  // Keeps the first absent symbol, so later failures don't overwrite the name reported.
  if (!out && missing.empty()) missing = symbol;
  return out != nullptr;
}

Result<std::unique_ptr<MpvLibrary>> Open(const std::string& name) {
  // RTLD_LOCAL: libmpv's own dependencies (codecs, their allocators) stay out of the
  // app's symbol lookup.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* cause = dlerror();
    return Error{"the video library " + name +
                 " could not be loaded: " + (cause ? cause : "unknown cause")};
  }
  auto library = std::make_unique<MpvLibrary>();
  std::string missing;
// `create` looks up "mpv_create". A table field without a line here stays null and raises no
// error.
#define LUMORA_MPV(field) Resolve(handle, "mpv_" #field, library->field, missing)
  LUMORA_MPV(create);
  LUMORA_MPV(initialize);
  LUMORA_MPV(terminate_destroy);
  LUMORA_MPV(error_string);
  LUMORA_MPV(free);
  LUMORA_MPV(set_option_string);
  LUMORA_MPV(set_property);
  LUMORA_MPV(set_property_string);
  LUMORA_MPV(get_property);
  LUMORA_MPV(get_property_string);
  LUMORA_MPV(observe_property);
  LUMORA_MPV(command);
  LUMORA_MPV(request_log_messages);
  LUMORA_MPV(hook_add);
  LUMORA_MPV(hook_continue);
  LUMORA_MPV(wait_event);
  LUMORA_MPV(set_wakeup_callback);
  LUMORA_MPV(render_context_create);
  LUMORA_MPV(render_context_free);
  LUMORA_MPV(render_context_render);
  LUMORA_MPV(render_context_set_update_callback);
  LUMORA_MPV(render_context_update);
#undef LUMORA_MPV
  if (!missing.empty()) {
    // No player was made from it, so it can go again.
    dlclose(handle);
    return Error{"the video library " + name + " lacks the function " + missing};
  }
  return library;
}

}  // namespace

Result<const MpvLibrary*> LoadMpvLibrary(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<MpvLibrary>> loaded;
  // Held through the load too, so a second thread asking for the same name waits, then finds the
  // entry.
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
  auto opened = Open(name);
  if (!opened) return opened.error();
  // Taken before the move below empties `opened`; the table itself stays at the same heap address.
  const MpvLibrary* library = opened->get();
  loaded.emplace(name, std::move(opened).value());
  return library;
}

}  // namespace lumora
