// FailureSwitch: makes one chosen fallible call of the file and HTTP layers fail, for tests
// that fail every such call in turn ("does the app survive when this write fails?").
//
// A test arms the switch on its own thread: `StartCounting()` numbers every fallible call
// made on that thread from then on without failing any; `FailCall(n)` makes call number n
// (counting from 1, from that moment) fail as if the disk or the network had refused it.
// Calls on other threads (the cloud services' workers) are neither counted nor failed, so
// the numbering of a journey is the same on every run. `Off()` disarms it.
//
// Thread: any; a call off the armed thread costs one atomic load. Off by default, and
// nothing in the app arms it.
#pragma once

#include <string>
#include <string_view>

namespace lumora {

class FailureSwitch {
 public:
  static void StartCounting();
  static void FailCall(int number);
  static void Off();
  // Fallible calls counted since the switch was armed.
  static int Count();
  // What the failed call was, once it has failed ("" before).
  static std::string Failed();

  // Asked by each fallible operation, with a short description of it ("write <path>").
  // True when this call must fail.
  static bool ShouldFail(std::string_view what);
};

}  // namespace lumora
