// The parents' offline page: the "Offline videos" button on the settings card opens it
// above the settings popup. It lists the catalogue's groups, each with its size, a button
// that downloads the whole group, the download's progress and a mark once the group is
// wholly on the device; the list scrolls. Under "Erase downloads" the card tells how much
// the downloaded videos take, renewed while downloads run. The button and the downloads act
// through the card's pass (area.pass). The groups' state is OfflineGroups (src/playback); this is
// its view.
#pragma once

#include <vector>

#include "catalogue/VideoCollection.h"
#include "parents/ParentArea.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Graphic.h"
#include "playback/OfflineGroups.h"

namespace scenes {

inline constexpr const char* kOfflineButtonName = "OfflineButton";
inline constexpr const char* kStorageLabelName = "StorageUsed";

// One row of the list, by group.
struct OfflineRow {
  lumora::Ref<lumora::Node> root;
  lumora::Ref<lumora::ui::Text> name;  // the group's title in the app's language
  lumora::Ref<lumora::ui::Text> info;  // size and count, or why it stopped
  lumora::Ref<lumora::Node> bar;       // the progress bar, while downloading
  lumora::Ref<lumora::ui::Image> fill;
  lumora::Ref<lumora::ui::Text> percent;
  lumora::Ref<lumora::Node> button;  // download, try again, waiting
  lumora::Ref<lumora::ui::Text> buttonText;
  lumora::Ref<lumora::Node> mark;  // on the device
};

// The page's and the storage line's texts follow the groups' state.
class OfflineVideosView : public lumora::Component {
 public:
  lumora::Ref<OfflineGroups> groups;
  std::vector<OfflineRow> rows;
  lumora::Ref<lumora::ui::Text> storage;      // on the page
  lumora::Ref<lumora::ui::Text> cardStorage;  // under "Erase downloads"

  void Bind(OfflineGroups* model);
  void Show();
  void Hide();
  // Renews every row and both storage lines.
  void Render();
  void RenderRow(size_t index);
  // "groups": per row its state, size text and percent (end-to-end tests read them).
  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnDestroyed() override;

 private:
  void OnProgress(size_t index, int percent);
};

struct OfflineVideosPage {
  lumora::Ref<lumora::Node> root;
  lumora::Ref<OfflineVideosView> view;
  lumora::Ref<OfflineGroups> groups;
};

// Adds the button and the storage line to the settings card of `area` and builds the page
// on the parents' canvas, for `groups` (the catalogue's).
OfflineVideosPage BuildOfflineVideosPage(const ParentArea& area,
                                         const std::vector<VideoGroup>& groups);

// The text of a group's row below its name, for its state.
std::string OfflineRowInfo(const OfflineGroup& group);

}  // namespace scenes
