// System actions: open a URL in the browser or store, quit, keep the screen awake, the
// device model and the screen size.
//
// Thread: main thread. Opening a URL starts a process with an argument vector (never a
// shell): the words of the setting OPEN_URL_COMMAND (default "xdg-open") followed by the
// URL; the child is reaped in the background. In headless mode nothing is started and
// one line "open-url <url>" goes to standard output instead, so tests can see it.
// Quit is a request: the frame loop ends at the end of the current frame and the process
// exits with 0. Errors come back as a Status and are not logged here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

namespace lumora::system {

// http, https and the app-store schemes (market, itms-apps, itms-appss, amzn), with no
// whitespace or control characters anywhere.
bool IsOpenableUrl(std::string_view url);

void SetHeadless(bool headless);
bool Headless();
Status OpenUrl(const std::string& url);

// Asks the app to quit at the end of the frame. The engine installs a handler; without
// one the request is only recorded (QuitRequested()).
void Quit();
bool QuitRequested();
void SetQuitHandler(std::function<void()> handler);
void ResetQuitRequest();

// Keeps the display from blanking while a video plays (SDL's screen-saver switch).
void SetKeepScreenAwake(bool awake);
bool KeepScreenAwake();

// A readable name of the machine, e.g. the DMI product name, or "<os> <arch>".
std::string DeviceModel();

struct ScreenSize {
  int width = 0;
  int height = 0;
};
// The size the window layer reported last; before that the desktop display mode when a
// display is up, or 1920x1080 when there is none (headless).
ScreenSize GetScreenSize();
void SetScreenSize(ScreenSize size);

}  // namespace lumora::system
