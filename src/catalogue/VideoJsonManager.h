// VideoJsonManager: loads the video catalogue at start-up — from the cache file
// "<data dir>/videoData.json", or downloaded from VIDEO_JSON_URL when there is none — after
// wiping what the app keeps in its data directory (GameConstants::APP_DATA_ENTRIES) when the
// remote catalogue version has gone up. It owns
// the parsed catalogue, the group icon addresses and the gallery's snap positions, and
// hands over to the scene "Video". Kept across scene loads; main thread only.
//
// When there is no catalogue to be had (offline without a cache file, a failed download,
// text that does not parse) the information panel is shown; its confirmation fetches
// again. A cache file that does not parse is deleted, so one bad file never blocks every
// launch.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/VideoCollection.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/services/text/Translations.h"

class VideoJsonManager : public lumora::Component {
 public:
  // Set when the loader first becomes active.
  static inline lumora::Ref<VideoJsonManager> Instance;

  // The catalogue as read, every group; parents' pages choose from it.
  VideoCollection FullCatalogue;
  // The part of it that the profile in use may see: everything a child is shown.
  VideoCollection rootObject;
  // One entry per group, in catalogue order: its GroupIcon, none included.
  std::vector<std::optional<std::string>> GroupIconsUrl;
  // Entry k: the horizontal content position at which group block k starts.
  std::vector<float> AllScrollerValue;
  // Whether this run's start offered the profile picker (it is offered once a run, not at
  // the reloads that follow a profile change).
  bool ProfilePickerOffered = false;
  // Raised after each processed catalogue, once the video scene has been requested; the
  // ad front starts there.
  lumora::Event<> OnCatalogueProcessed;

  // Keeps `collection` as FullCatalogue and makes rootObject its part for the profile in
  // use (GroupIconsUrl is cleared, for ProcessVideoData to rebuild).
  void UseCatalogue(VideoCollection collection);
  // After the profile in use or its approved groups changed: rootObject follows, and the
  // scene "Video" is loaded again for it.
  void ApplyProfile();

  // The version rule, then the cache file, the download or the information panel.
  virtual void FetchVideoData();
  // Rebuilds GroupIconsUrl, shows the loading screen, requests "Video", raises
  // OnCatalogueProcessed.
  void ProcessVideoData(const VideoCollection& collection);
  // Deletes the downloaded videos and reloads the video scene.
  void EraseContentData();
  // Appends the start positions of the group blocks under `content` (its children, in
  // order, by the width of their rectangles).
  void GetScrollerSnapValues(const lumora::Node& content);

  // The cache file's path in the current app data directory.
  static std::string CachePath();

  // What the information panel says when there is no catalogue to be had.
  static constexpr const char* kOfflineMessage = lumora::text::TrNoop(
      "You are offline. Connect to the internet and tap OK to try again.");
  static constexpr const char* kServerFailedMessage = lumora::text::TrNoop(
      "The videos could not be loaded from the server. Tap OK to try again.");

 protected:
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  lumora::Task DownloadVideoData();
  void ShowInfoPanel(const char* message);
  bool downloading_ = false;
};
