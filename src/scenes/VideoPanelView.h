// The video panel's layout: the video over the whole screen on black, the control bar
// (back, from the start while resumed, previous, play/pause, next, the seek slider with its
// times), the filmstrip bar at the bottom with its dark backdrop and close mark, and the
// buffering spinner. Built under a node of a canvas on the 1920x1080 reference; every
// target is at least 120 px.
//
// The builder wires the panel's own buttons (back, previous, next, close) and returns the
// parts that the video scene hands to the player, the coordinator and the panel's host.
#pragma once

#include "platform/runtime/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/VideoImage.h"
#include "playback/FilmStripController.h"
#include "playback/SeekBarController.h"
#include "playback/VideoControls.h"
#include "playback/VideoPanel.h"
#include "playback/VideoPlayerManager.h"
#include "playback/VideoResume.h"
#include "scenes/BannerClearance.h"
#include "scenes/CaptionClearance.h"
#include "ui/UIScrollable.h"

class AudioController;
class VideoPlayerDataManager;
class VideoSystemPanel;

namespace scenes {

struct VideoPanelView {
  VideoPanel* panel = nullptr;
  // The video, letterboxed over the whole screen on black.
  lumora::ui::VideoImage* video = nullptr;
  VideoControls* controls = nullptr;
  FilmStripController* filmStrip = nullptr;
  UIScrollable* filmstripList = nullptr;
  lumora::ui::Button* back = nullptr;
  lumora::ui::Button* previous = nullptr;
  lumora::ui::Button* playPause = nullptr;
  lumora::ui::Button* next = nullptr;
  lumora::ui::Button* close = nullptr;
  // Left of previous, shown only while the video plays on from where it was left.
  lumora::ui::Button* fromStart = nullptr;
  // Inside the play/pause button: one of the two shows the action a tap would take.
  lumora::Node* playIcon = nullptr;
  lumora::Node* pauseIcon = nullptr;
  lumora::ui::Slider* seekSlider = nullptr;
  SeekBarController* seekBar = nullptr;
  lumora::ui::Text* currentTime = nullptr;
  lumora::ui::Text* totalTime = nullptr;
  lumora::Node* buffering = nullptr;
  // Lifts the control bar and the filmstrip above a banner at the bottom of the screen.
  BannerClearance* clearance = nullptr;
  // Set by ConnectPlayer: where each video was left, and the words kept above the filmstrip.
  VideoResume* resume = nullptr;
  CaptionClearance* captions = nullptr;
};

// Builds the panel on `root` (its rectangle stretched over the parent), hidden until it is
// opened.
VideoPanelView BuildVideoPanelView(lumora::Node* root);

// Gives the panel's video, slider, times, play/pause button and buffering spinner to the
// player, and the player's stop, pause and end-of-video step to the panel; adds the
// player's VideoResume (view.resume) with its from-the-start button.
void ConnectPlayer(VideoPanelView& view, VideoPlayerManager& player);

// Connects the panel into the video scene: the root panel's open and back, the
// coordinator's plays and favourites, the filmstrip items, the sounds and the music, the
// banner, the icon bar and the more-apps button.
void ConnectVideoScene(const VideoPanelView& view, VideoSystemPanel& system,
                       VideoPlayerDataManager& coordinator, AudioController* sounds);

// Shows the pause mark while the video plays and the play mark while it does not.
class PlayPauseMark : public lumora::Component {
 public:
  lumora::Ref<VideoPlayerManager> player;
  lumora::Ref<lumora::Node> playIcon, pauseIcon;

 protected:
  void OnUpdate() override;
};

// Logs "Video on screen" in the first frame that draws a newly opened video's first frame
// with the panel showing (the player's first frame may come while the panel is still
// hidden), so that a log tells the time from a tap to the picture.
class FirstFrameLog : public lumora::Component {
 public:
  lumora::Ref<VideoPlayerManager> player;
  lumora::Ref<lumora::ui::VideoImage> video;
  lumora::Ref<UIPanel> panel;

  // The player has the first frame of a newly opened video.
  void Arm();

 protected:
  void OnLateUpdate() override;

 private:
  bool armed_ = false;
};

// Turns its node while active: the buffering spinner.
class Spinner : public lumora::Component {
 public:
  float degreesPerSecond = -270;

 protected:
  void OnUpdate() override;
};

}  // namespace scenes
