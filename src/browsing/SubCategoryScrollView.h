// SubCategoryScrollView: the bar of group icons above the gallery. Tapping an icon jumps
// the gallery to that group's block; scrolling the gallery highlights the icon of the
// block in view, both ways. With a single group icon the bar stays hidden.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "art/VideoArt.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toggle.h"

class SubCategoryScrollView : public lumora::Component {
 public:
  // Where the bar's interface sounds go: the scene's click sounds.
  class Sounds {
   public:
    virtual ~Sounds() = default;
    virtual void Play(const std::string& tag) = 0;
  };

  static constexpr float kIconSlot = 175;
  static constexpr float kIconRowHeight = 170;
  static constexpr float kSelectedScale = 1.15f;

  static inline lumora::Ref<SubCategoryScrollView> Instance;
  // The next icon selection comes from scrolling, so the gallery is not moved.
  bool videoScrollDrag = false;
  // Raised with the group's index once an icon tap has moved the gallery to its block.
  lumora::Event<size_t> OnJumped;

  lumora::Ref<lumora::ui::ScrollView> contentScroller;
  std::vector<lumora::Ref<lumora::Node>> rhymes;
  lumora::Ref<lumora::Node> rhymesParent;
  std::string GroupIconPrefab;
  lumora::Ref<lumora::Node> MoreAppsButton;

  // Wired after the parts are built; until then the bar is silent.
  void Connect(std::unique_ptr<Sounds> sounds) { sounds_ = std::move(sounds); }
  void PlaySound(const std::string& tag) {
    if (sounds_) sounds_->Play(tag);
  }

  void MoveScroller(float endPos);
  // The child's tap on icon `index`: the gallery jumps to its block, then OnJumped tells.
  void JumpTo(size_t index);
  void SwitchOn();
  void SwitchOff();
  void UpdateScollerIcons();
  void RhymesScaller(float value);
  // The index of the icon that is on, or -1.
  int SelectedIndex() const;
  // Whether the gallery's position was last set by an icon tap (scrolling it clears this).
  bool MovedByIcon() const { return movedByIcon_; }
  void ClearMovedByIcon() { movedByIcon_ = false; }
  // "selectedIcon" and "galleryX" (the gallery content's position).
  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  void BuildIcons();
  void Select(size_t index);
  // Keeps the selected icon inside the bar's view.
  void RevealIcon(size_t index);

  std::unique_ptr<Sounds> sounds_;
  bool movedByIcon_ = false;
};
