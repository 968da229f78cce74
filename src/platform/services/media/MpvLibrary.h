// MpvLibrary: libmpv's client and render functions, loaded with dlopen the first time a
// player starts instead of linked, so an app that is only browsing maps none of libmpv's
// libraries (some 250, and their pages) and starts without their relocations.
//
// Thread: any; the first successful load is published once and kept for the process.
// Lifecycle: a loaded library is never closed (libmpv's threads and atexit handlers may
// outlive any one player). A failed load is not remembered, so a later call tries again.
// Ownership: the returned table is owned by this module and valid until the process ends.
// Errors: a library that is missing or lacks a function is an Error naming the library and
// dlerror()'s cause; nothing is called through a table that did not load whole.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

#include "platform/core/Result.h"

namespace lumora {

// The soname the build's libmpv package installs: the major version is the ABI, so a
// libmpv.so.2 that loads has the signatures below.
inline constexpr const char* kMpvLibrary = "libmpv.so.2";

struct MpvLibrary {
  decltype(&mpv_create) create;
  decltype(&mpv_initialize) initialize;
  decltype(&mpv_terminate_destroy) terminate_destroy;
  decltype(&mpv_error_string) error_string;
  decltype(&mpv_free) free;
  decltype(&mpv_set_option_string) set_option_string;
  decltype(&mpv_set_property) set_property;
  decltype(&mpv_set_property_string) set_property_string;
  decltype(&mpv_get_property) get_property;
  decltype(&mpv_get_property_string) get_property_string;
  decltype(&mpv_observe_property) observe_property;
  decltype(&mpv_command) command;
  decltype(&mpv_request_log_messages) request_log_messages;
  decltype(&mpv_hook_add) hook_add;
  decltype(&mpv_hook_continue) hook_continue;
  decltype(&mpv_wait_event) wait_event;
  decltype(&mpv_set_wakeup_callback) set_wakeup_callback;
  decltype(&mpv_render_context_create) render_context_create;
  decltype(&mpv_render_context_free) render_context_free;
  decltype(&mpv_render_context_render) render_context_render;
  decltype(&mpv_render_context_set_update_callback) render_context_set_update_callback;
  decltype(&mpv_render_context_update) render_context_update;
};

// Loads `name` (a soname looked up the usual way, or a path) and resolves every function.
Result<const MpvLibrary*> LoadMpvLibrary(const std::string& name = kMpvLibrary);

}  // namespace lumora
