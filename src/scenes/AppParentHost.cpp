/*
 * Serves the parents' corner by passing its questions and requests on to the app's running
 * objects, where a missing one reads as offline or no video open, or makes the request do nothing.
 */
#include "scenes/AppParentHost.h"

#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "playback/VideoCaptions.h"
#include "playback/VideoPlayerDataManager.h"
#include "services/KestoInternet.h"

namespace scenes {

bool AppConnectivity::IsOnline() {
  KestoInternet* internet = KestoInternet::Instance();
  return internet && internet->Status();
}

bool AppParentHost::IsVideoPanelOpened() const {
  return coordinator_ && coordinator_->IsVideoPanelOpened();
}

void AppParentHost::SetScrollerEnabled(bool enabled) {
  if (lumora::ui::ScrollView* scroller = scroller_.Get()) scroller->SetEnabled(enabled);
}

void AppParentHost::EraseContent() {
  // A batch still running would write its video back into the emptied folder.
  FileManager::CancelDownloads(EFileType::Video);
  // Without a catalogue instance only this step is skipped; the captions are still erased.
  if (VideoJsonManager* catalogue = VideoJsonManager::Instance.Get()) catalogue->EraseContentData();
  VideoCaptions::EraseAll();
}

}  // namespace scenes
