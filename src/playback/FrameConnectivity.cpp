/*
 * Keeps the last reading in a function-local static and asks the monitor again only when the frame
 * or the engine has changed.
 */
#include "playback/FrameConnectivity.h"

#include <cstdint>

#include "platform/runtime/Engine.h"
#include "services/KestoInternet.h"

namespace FrameConnectivity {

bool Online() {
  struct Reading {
    std::uint64_t generation = 0;
    std::uint64_t frame = UINT64_MAX;
    bool online = false;
  };
  static Reading reading;
  lumora::Engine& engine = lumora::Engine::Get();
  // The generation is compared too, since a later engine can reach the same frame count.
  if (reading.generation == lumora::Engine::Generation() && reading.frame == engine.FrameCount())
    return reading.online;
  reading = {lumora::Engine::Generation(), engine.FrameCount(),
             KestoInternet::Instance()->Status()};
  return reading.online;
}

}  // namespace FrameConnectivity
