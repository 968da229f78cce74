/*
 * Translates SDL events into the input layer's own and feeds them to it. PollSdlEvents empties the
 * queue through TranslateSdlEvent, which returns nothing for events the app has no use for. The
 * hints and the checks on the mouse's device id work together, so that one touch does not arrive
 * both as a finger and as a mouse.
 */
#include "platform/ui/SdlInput.h"

namespace lumora::ui {
namespace {

std::optional<Key> MapKey(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE:
    // The Android back button acts as Escape.
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_RETURN:
      return Key::Return;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_F11:
      return Key::F11;
    default:
      return std::nullopt;
  }
}

}  // namespace

void ConfigureSdlInputHints() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // The opposite direction is off too, or a mouse click would also arrive as finger events.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& e, Vec2 screen) {
  using T = InputEvent::Type;
  // On a screen 1080 high, a mouse y of 100 becomes 980.
  auto pointer = [&](int x, int y) { return Vec2{static_cast<float>(x), screen.y - y}; };
  // SDL gives finger positions as fractions of the window, so they are scaled before the flip: y =
  // 0.25 on a height of 1080 becomes 1080 - 270 = 810.
  auto finger = [&](float x, float y) { return Vec2{x * screen.x, screen.y - y * screen.y}; };
  switch (e.type) {
    case SDL_QUIT:
      return InputEvent{T::Quit, {}, Key::Escape, 0, {}};
    // The first word of going and the last of coming back: the app stops before the system
    // suspends it and starts again only once it is in view.
    case SDL_APP_WILLENTERBACKGROUND:
    // Both events give AppBackground, so a single trip to the background can deliver it twice.
    case SDL_APP_DIDENTERBACKGROUND:
      return InputEvent{T::AppBackground, {}, Key::Escape, 0, {}};
    case SDL_APP_DIDENTERFOREGROUND:
      return InputEvent{T::AppForeground, {}, Key::Escape, 0, {}};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Mouse events made from touches are dropped here, as are buttons other than the left.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      return InputEvent::Pointer(e.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown : T::PointerUp,
                                 pointer(e.button.x, e.button.y));
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      return InputEvent::Pointer(T::PointerMove, pointer(e.motion.x, e.motion.y));
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // Trackpads report fractions; "flipped" devices report the other way round.
      const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
#if SDL_VERSION_ATLEAST(2, 0, 18)
      // The precise fields exist only from SDL 2.0.18; older versions give whole steps.
      const Vec2 steps{e.wheel.preciseX, e.wheel.preciseY};
#else
      const Vec2 steps{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
#endif
      return InputEvent::Wheel({steps.x * sign, steps.y * sign});
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so a held key gives a single KeyDown.
      if (e.key.repeat) break;
      auto key = MapKey(e.key.keysym.sym);
      if (!key) break;
      return InputEvent::KeyEvent(e.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp, *key);
    }
    case SDL_FINGERDOWN:
      return InputEvent::TouchEvent(T::TouchDown, e.tfinger.fingerId,
                                    finger(e.tfinger.x, e.tfinger.y));
    case SDL_FINGERMOTION:
      return InputEvent::TouchEvent(T::TouchMove, e.tfinger.fingerId,
                                    finger(e.tfinger.x, e.tfinger.y));
    case SDL_FINGERUP:
      return InputEvent::TouchEvent(T::TouchUp, e.tfinger.fingerId,
                                    finger(e.tfinger.x, e.tfinger.y));
    default:
      break;
  }
  return std::nullopt;
}

int PollSdlEvents(Input& input, Vec2 screenSize) {
  int fed = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (auto translated = TranslateSdlEvent(e, screenSize)) {
      input.Feed(*translated);
      // Only translated events count, so 0 can be returned even though the queue held something.
      ++fed;
    }
  }
  return fed;
}

void WaitForSdlEvent(double seconds) {
  // The cast cuts off fractions: 0.0166 s waits 16 ms, and anything under a millisecond returns at
  // once.
  const int ms = static_cast<int>(seconds * 1000);
  if (ms <= 0) return;
  // With a null event SDL leaves what it found in the queue, for the next PollSdlEvents to read.
  SDL_WaitEventTimeout(nullptr, ms);
}

int DisplayRefreshRate() {
  SDL_DisplayMode mode{};
  // A failed query gives 0, the same value SDL uses for an unspecified rate.
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
  return mode.refresh_rate;
}

}  // namespace lumora::ui
