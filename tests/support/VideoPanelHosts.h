// A video panel host for tests that build the panel without the video scene: every call
// does nothing (or answers no), and a test overrides the few it watches.
#pragma once

#include <string>
#include <vector>

#include "playback/VideoPanel.h"

namespace lumora::test {

class QuietVideoPanelHost : public VideoPanel::Host {
 public:
  void PlayVideo(const std::string&) override {}
  void PlayOfflineVideo(const VideoData&, const std::vector<VideoData>&) override {}
  bool IsFavorite(const VideoData&) override { return false; }
  void SetFavorite(const VideoData&, bool) override {}
  void BindItem(Node*, const FilmstripItemBinding&) override {}
  void SetItemState(Node*, bool) override {}
  bool IsItemReady(Node*) override { return true; }
  void StopMusic() override {}
  void ResumeMusic() override {}
  void PlaySound(const std::string&) override {}
  void OfferTimedPanel() override {}
  void EnableUi() override {}
  void CancelPendingOpen() override {}
  void HideBanner() override {}
  void SwitchOnGroupBar() override {}
  void ShowMoreAppsWhenOnline() override {}
  void RefreshItem(Node*) override {}
  void TellUnplayable() override {}
};

}  // namespace lumora::test
