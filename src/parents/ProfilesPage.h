// The children's profiles in the parents' corner, and the picker a child sees at start.
//
// The page opens from the "Children" button of the settings card, behind the parent gate.
// It shows a tile per profile (avatar, name, a mark on the one in use) and one to add a
// profile; below, for the chosen tile: its avatar, renaming on a letter pad, "use for
// watching", removing (after a confirmation), and which groups it sees: a chip per group,
// one per age band of the catalogue (approving that band's groups in one tap), "all
// groups", and the switch for groups a later catalogue adds. Each change is stored at
// once; what the child sees follows when the page closes.
//
// The picker covers the gallery at the first start of a run when more than one profile
// exists: large avatars with the names under them, nothing to read. A tap picks that
// child; back keeps the profile in use.
//
// Main thread only. The page, the pad, the confirmation and the picker each join the layer
// stack while open.
#pragma once

#include "catalogue/VideoCollection.h"
#include "parents/ParentArea.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "storage/Profiles.h"

namespace scenes {

inline constexpr const char* kProfilePickerName = "ProfilePicker";

// What the profiles change outside the parents' corner; implemented by the scene.
class ProfilesHost {
 public:
  virtual ~ProfilesHost() = default;
  // Every group of the catalogue, for the parent to choose from.
  virtual const VideoCollection& WholeCatalogue() const = 0;
  // The profile in use, or what it may see, changed: the child's screens follow.
  virtual void ProfilesChanged() = 0;
};

// The name shown for `profile`: its own, or "Child N" by its place in the list.
std::string ShownProfileName(const ChildProfile& profile, size_t place);

class ProfilesView : public lumora::Component {
 public:
  ProfilesHost* host = nullptr;

  void Show();
  void Hide();
  // The tile being edited.
  int Selected() const { return selected_; }

  // What the page's controls do (also the scripts' and tests' way in).
  void Select(int id);
  void AddProfile();
  void ChooseAvatar(int avatar);
  void UseForWatching();
  void AskRemove();
  void ConfirmRemove();
  void ToggleGroup(const std::string& group);
  void ApproveAll();
  void ApproveAges(const std::string& ages);
  void ToggleShowNew();
  void OpenNamePad();
  void TypeLetter(const std::string& letter);
  void DeleteLetter();
  void FinishName();

  void DumpFields(nlohmann::json& node) const override;

 private:
  friend lumora::Ref<ProfilesView> BuildProfilesPage(const struct ParentArea& area,
                                                     ProfilesHost& host);
  void Render();
  void Changed();

  Profiles profiles_ = Profiles::Load();
  int selected_ = Profiles::kFirstId;
  bool changed_ = false;
  std::string typing_;
  lumora::Node* body_ = nullptr;
  lumora::Node* pad_ = nullptr;
  lumora::Node* confirm_ = nullptr;
};

// Adds the "Children" button to the settings card of `area` (opening the page after the
// gate) and builds the page on the parents' canvas.
lumora::Ref<ProfilesView> BuildProfilesPage(const ParentArea& area, ProfilesHost& host);

class ProfilePicker : public lumora::Component {
 public:
  ProfilesHost* host = nullptr;
  // Picks profile `id` and closes.
  void Pick(int id);
  void Close();
};

// Builds the picker on the parents' canvas, shown at once; nullptr with one profile.
ProfilePicker* BuildProfilePicker(const ParentArea& area, ProfilesHost& host);

}  // namespace scenes
