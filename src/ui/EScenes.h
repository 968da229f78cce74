// EScenes: every scene of the product family; a member's description is its scene name.
#pragma once

#include <string>

enum class EScenes {
  PreSplash = 0,
  Splash = 1,
  MainMenu = 2,
  Store = 3,
  Story = 4,
  Video = 5,
  ColoringActivity = 6,
  ScratchingActivity = 7,
  PuzzleActivity = 8,
  JoinDotsActivity = 9,
  LearningWheel = 10,
  ShadowMatch = 11,
  InteractiveRhyme = 12,
  TracingActivity = 13,
  TracingGame = 14,
  ActivitySelection = 15,
  Sounds = 16,
  FeedAnimal = 17,
  SizeSorting = 18,
  Music = 19,
  Wordplay = 20,
  Colors = 21,
  Speech = 22,
  SpeechMain = 23,
  BimselMainMenu = 24,
  Quiz = 25,
  BodyPart = 26,
  Sparkling = 27,
  Rainbow = 28,
};

// The scene name of a member.
std::string GetDescription(EScenes scene);
