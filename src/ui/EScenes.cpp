/*
 * Maps a scene number to its scene name through a table indexed by the enum's value.
 */
#include "ui/EScenes.h"

#include <array>

std::string GetDescription(EScenes scene) {
  // The order must follow the enum, whose member names can differ: FeedAnimal is 17 and gives
  // "AnimalFeed". A larger size without a new name would leave a null pointer, which std::string
  // cannot take.
  static constexpr std::array<const char*, 29> kNames = {
      "PreSplash",
      "Splash",
      "MainMenu",
      "Store",
      "Story",
      "Video",
      "ColoringActivity",
      "ScratchingActivity",
      "PuzzleActivity",
      "JoinDotsActivity",
      "LearningWheelActivity",
      "ShadowMatchActivity",
      "InteractiveRhymeGallery",
      "TracingMain",
      "TracingGame",
      "ActivitySelection",
      "Sounds",
      "AnimalFeed",
      "SizeSorting",
      "Music",
      "Wordplay",
      "Colors",
      "Speech",
      "SpeechMain",
      "BimselMainMenu",
      "Quiz",
      "BodyPart",
      "Sparkling",
      "Rainbow",
  };
  // A negative value becomes a huge index here, so -1 takes the number branch and gives "-1".
  auto i = static_cast<size_t>(scene);
  return i < kNames.size() ? kNames[i] : std::to_string(static_cast<int>(scene));
}
