/*
 * Edits a loaded copy of the children's profiles and draws the page's body anew after an edit, so
 * the widgets keep no state of their own. Show loads the copy and selects the profile in use; taps
 * call the view's methods, which change the copy through Profiles and end in Render. Edits that
 * touch the profile in use are gathered in changed_, and Hide turns them into one call to the
 * host. The picker shares no copy with the page: it loads the profiles when it is built and again
 * on a tap.
 */
#include "parents/ProfilesPage.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "art/ParentIcons.h"
#include "art/ProfileAvatars.h"
#include "parents/ParentPalette.h"
#include "parents/ParentPass.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "promotion/Popup.h"
#include "promotion/PopupManager.h"
#include "ui/LayerStack.h"
#include "ui/NodePaths.h"
#include "ui/SceneBuilding.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {

using lumora::text::Tr;

using build::AddImage;
using build::AddText;
using build::Centred;
using build::Stretch;
using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

// AddProfile wraps with kAvatarKinds and Render offers that many faces, while the profiles keep a
// count of their own. The two must agree, or a face on offer could be one the profiles do not
// know.
static_assert(Profiles::kAvatarCount == kAvatarKinds);

constexpr Color kBlue = parent_palette::kBlue;
constexpr Color kGreen = parent_palette::kGreen;
constexpr Color kRed = parent_palette::kRed;
constexpr Color kTitle = parent_palette::kTitle;
constexpr Color kGrey = Rgb8(105, 96, 140);
constexpr Color kChipOff = Rgb8(226, 221, 242);
constexpr Color kTileBack = Rgb8(255, 255, 255);
constexpr Color kTileChosen = Rgb8(200, 228, 255);

constexpr Vec2 kPageCardSize{1560, 980};
constexpr float kTileStep = 160;
constexpr Vec2 kTileSize{148, 196};
constexpr float kGroupColumns = 4;
constexpr Vec2 kGroupChip{330, 72};

// The image is both the button's face and its tap area. Pictures and labels laid on top switch
// raycastTarget off so that they do not catch the tap.
ui::Button* Tap(Node* node, const char* sprite, Color color, std::function<void()> action) {
  ui::Image* image = AddImage(node, sprite, color);
  auto* button = node->AddComponent<ui::Button>();
  button->targetGraphic = image;
  button->onClick.Add(std::move(action));
  return button;
}

ui::Text* Label(Node* node, const std::string& text, int size, Color color) {
  ui::Text* label = AddText(node, text, size, color);
  label->raycastTarget = false;
  return label;
}

// A pill with dark text on a light chip, or white text on a lit one.
ui::Button* Chip(const std::string& name, Node* parent, Vec2 position, Vec2 size, bool lit,
                 const std::string& text, std::function<void()> action) {
  ui::Button* button = ParentPillButton(name, parent, position, size, lit ? kBlue : kChipOff, text,
                                        std::move(action));
  if (auto* label = button->GetNode()->Find("Label")->GetComponent<ui::Text>()) {
    label->fontSize = 34;
    label->color = lit ? parent_palette::kWhite : kTitle;
  }
  return button;
}

void Avatar(Node* parent, const char* name, Vec2 position, float size, int kind) {
  RegisterProfileAvatars();
  AddImage(Centred(name, parent, position, {size, size}), AvatarImageName(kind).c_str(),
           Color{1, 1, 1, 1})
      ->raycastTarget = false;
}

size_t PlaceOf(const Profiles& profiles, int id) {
  const auto& all = profiles.All();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].Id == id) return i;
  return 0;
}

}  // namespace

// The number follows the place, not the id: of two unnamed profiles the second is Child 2, and
// becomes Child 1 once the first is removed.
std::string ShownProfileName(const ChildProfile& profile, size_t place) {
  if (!profile.Name.empty()) return profile.Name;
  return lumora::text::Fill(Tr("Child {n}"), "n", std::to_string(place + 1));
}

// --- The page ---

void ProfilesView::Show() {
  // Loaded at each opening because the picker switches profiles through a copy of its own, which
  // the copy here would not show.
  profiles_ = Profiles::Load();
  selected_ = profiles_.ActiveId();
  changed_ = false;
  GetNode()->SetActive(true);
  Render();
}

void ProfilesView::Hide() {
  // The pad and the confirmation have active flags of their own, so left on they would reappear
  // with the page at the next Show. A name still being typed is not stored here; that is
  // FinishName's work.
  if (pad_) pad_->SetActive(false);
  if (confirm_) confirm_->SetActive(false);
  GetNode()->SetActive(false);
  if (changed_ && host) {
    // Cleared before the call, so a Hide that comes out of ProfilesChanged does not tell the host
    // again.
    changed_ = false;
    host->ProfilesChanged();
  }
}

// For an edit that is certain to concern the profile in use. The methods that edit any selected
// profile set changed_ themselves, and only when that profile is the active one.
void ProfilesView::Changed() {
  changed_ = true;
  Render();
}

void ProfilesView::Select(int id) {
  if (!profiles_.Find(id)) return;
  selected_ = id;
  Render();
}

void ProfilesView::AddProfile() {
  // The empty name makes the tile show Child N. The avatar is the count before adding, wrapped:
  // the third profile gets avatar 2, and after the last kind it starts again at 0.
  const ChildProfile* added = profiles_.Add("", static_cast<int>(profiles_.All().size()) % kAvatarKinds);
  if (!added) return;
  selected_ = added->Id;
  Render();
}

void ProfilesView::ChooseAvatar(int avatar) {
  profiles_.SetAvatar(selected_, avatar);
  Render();
}

void ProfilesView::UseForWatching() {
  // The pill can still be tapped while it reads "Watching now"; this return keeps such a tap from
  // marking a change and making the host refresh for nothing.
  if (selected_ == profiles_.ActiveId()) return;
  profiles_.Switch(selected_);
  Changed();
}

void ProfilesView::AskRemove() {
  if (profiles_.All().size() <= 1 || !confirm_) return;
  const ChildProfile* profile = profiles_.Find(selected_);
  if (Node* text = confirm_->Find("Card/Question")) {
    text->GetComponent<ui::Text>()->SetText(lumora::text::Fill(
        Tr("Remove {name}? Their favourites and places go too."), "name",
        ShownProfileName(*profile, PlaceOf(profiles_, selected_))));
  }
  confirm_->SetActive(true);
}

void ProfilesView::ConfirmRemove() {
  if (confirm_) confirm_->SetActive(false);
  // Read before Remove, which can move the active id. Afterwards the selection falls back to the
  // profile in use, because the selected id no longer exists.
  const bool wasActive = selected_ == profiles_.ActiveId();
  if (!profiles_.Remove(selected_)) return;
  selected_ = profiles_.ActiveId();
  if (wasActive) changed_ = true;
  Render();
}

void ProfilesView::ToggleGroup(const std::string& group) {
  const ChildProfile* profile = profiles_.Find(selected_);
  if (!profile || !host) return;
  const VideoCollection& catalogue = host->WholeCatalogue();
  // What the child sees now becomes the explicit choice, with this group flipped.
  std::vector<std::string> approved;
  // The comparison flips just the tapped group. If the child sees A and B but not C, a tap on B
  // leaves A alone, and a tap on C gives A, B and C.
  for (const std::string& name : catalogue.GroupNames())
    if (profile->MaySee(name) != (name == group)) approved.push_back(name);
  profiles_.Approve(selected_, std::move(approved), catalogue.GroupNames());
  if (selected_ == profiles_.ActiveId()) changed_ = true;
  Render();
}

void ProfilesView::ApproveAll() {
  if (!host) return;
  const VideoCollection& catalogue = host->WholeCatalogue();
  profiles_.Approve(selected_, catalogue.GroupNames(), catalogue.GroupNames());
  if (selected_ == profiles_.ActiveId()) changed_ = true;
  Render();
}

void ProfilesView::ApproveAges(const std::string& ages) {
  if (!host) return;
  const VideoCollection& catalogue = host->WholeCatalogue();
  profiles_.Approve(selected_, catalogue.GroupsOfAges(ages), catalogue.GroupNames());
  // Approving by age is choosing for a young child: what a later catalogue adds waits for
  // the parent.
  profiles_.SetShowNewGroups(selected_, false);
  if (selected_ == profiles_.ActiveId()) changed_ = true;
  Render();
}

void ProfilesView::ToggleShowNew() {
  const ChildProfile* profile = profiles_.Find(selected_);
  if (!profile) return;
  profiles_.SetShowNewGroups(selected_, !profile->ShowNewGroups);
  if (selected_ == profiles_.ActiveId()) changed_ = true;
  Render();
}

void ProfilesView::OpenNamePad() {
  const ChildProfile* profile = profiles_.Find(selected_);
  if (!profile || !pad_) return;
  // Typing works on a copy, so the profile keeps its old name until FinishName. The underscore is
  // a cursor added to the shown text, not to typing_.
  typing_ = profile->Name;
  pad_->SetActive(true);
  if (Node* text = pad_->Find("Card/Typed")) text->GetComponent<ui::Text>()->SetText(typing_ + "_");
}

void ProfilesView::TypeLetter(const std::string& letter) {
  if (typing_.size() >= Profiles::kMaxNameChars) return;
  // A name starts with a capital, the rest is lower case.
  std::string typed = letter;
  // The keys send capitals. A letter stays one at the start or after a space, so A, N, N, A,
  // space, M gives "Anna M".
  if (!typing_.empty() && typing_.back() != ' ' && typed.size() == 1)
    typed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
  typing_ += typed;
  if (Node* text = pad_->Find("Card/Typed")) text->GetComponent<ui::Text>()->SetText(typing_ + "_");
}

void ProfilesView::DeleteLetter() {
  if (typing_.empty()) return;
  typing_.pop_back();
  if (Node* text = pad_->Find("Card/Typed")) text->GetComponent<ui::Text>()->SetText(typing_ + "_");
}

void ProfilesView::FinishName() {
  if (pad_) pad_->SetActive(false);
  while (!typing_.empty() && typing_.back() == ' ') typing_.pop_back();
  // Done and back both end here, so back keeps what was typed. A name of nothing but spaces is
  // empty by now, which ShownProfileName shows as Child N.
  profiles_.Rename(selected_, typing_);
  Render();
}

void ProfilesView::Render() {
  if (!body_) return;
  Ref<ProfilesView> self(this);
  // A new body each time: the old one goes at the end of the frame, under another name.
  Node* old = body_;
  // The tapped button can itself be in the old body with its click still running, so the body must
  // outlive this call. Renamed and switched off, it is neither found as Body nor shown beside the
  // new one until it goes.
  old->SetName("Gone");
  old->SetActive(false);
  Node::Destroy(old);
  Node* card = GetNode()->Find("Card");
  body_ = Stretch("Body", card);

  // The tiles: one per profile, and one to add another.
  const auto& all = profiles_.All();
  const size_t tiles = all.size() + (all.size() < Profiles::kMaxProfiles ? 1 : 0);
  // Centres the row on 0: three profiles and the add tile make four, at -240, -80, 80 and 240. The
  // loop leaves x at the place of the add tile.
  float x = -kTileStep * (static_cast<float>(tiles) - 1) / 2;
  for (size_t i = 0; i < all.size(); ++i, x += kTileStep) {
    const ChildProfile& profile = all[i];
    Node* tile = Centred(("Profile_" + std::to_string(profile.Id)).c_str(), body_, {x, 250}, kTileSize);
    Tap(tile, "rounded_rect", profile.Id == selected_ ? kTileChosen : kTileBack,
        lumora::BindWeak(self, &ProfilesView::Select, profile.Id));
    Avatar(tile, "Avatar", {0, 26}, 124, profile.Avatar);
    Label(Centred("Name", tile, {0, -68}, {kTileSize.x + 8, 44}), ShownProfileName(profile, i), 30,
          kTitle);
    if (profile.Id == profiles_.ActiveId()) {
      Node* mark = Centred("InUse", tile, {54, 78}, {48, 48});
      AddImage(mark, "circle", kGreen)->raycastTarget = false;
      AddImage(Centred("Tick", mark, {0, 0}, {34, 34}), kTickIcon, Color{1, 1, 1, 1})->raycastTarget =
          false;
    }
  }
  if (all.size() < Profiles::kMaxProfiles) {
    Node* add = Centred("AddProfile", body_, {x, 250}, kTileSize);
    Tap(add, "rounded_rect", kChipOff, lumora::BindWeak(self, &ProfilesView::AddProfile));
    Label(Centred("Plus", add, {0, 26}, {124, 124}), "+", 110, kBlue);
    Label(Centred("Name", add, {0, -68}, {kTileSize.x + 8, 44}), Tr("Add"), 30, kTitle);
  }

  const ChildProfile* profile = profiles_.Find(selected_);
  // Without a selected profile the page stops at the tiles. The pointer looks into profiles_,
  // which nothing below changes; a later tap may change it, and then renders again.
  if (!profile) return;
  // The chosen profile: its avatar choices, and what can be done with it.
  for (int kind = 0; kind < kAvatarKinds; ++kind) {
    const float ax = -650 + kind * 104.f;
    Node* choice = Centred(("Avatar_" + std::to_string(kind)).c_str(), body_, {ax, 82}, {96, 96});
    // An unchosen face gets a circle with alpha 0: not visible, but still the image that takes the
    // tap.
    Tap(choice, "circle", kind == profile->Avatar ? kBlue : Color{0, 0, 0, 0},
        lumora::BindWeak(self, &ProfilesView::ChooseAvatar, kind));
    Avatar(choice, "Face", {0, 0}, 84, kind);
  }
  ParentPillButton("RenameButton", body_, {420, 82}, {300, 96}, kBlue, Tr("Rename"),
                   lumora::BindWeak(self, &ProfilesView::OpenNamePad))
      ->GetNode()->Find("Label")->GetComponent<ui::Text>()->fontSize = 40;
  const bool inUse = profile->Id == profiles_.ActiveId();
  ui::Button* use = ParentPillButton("UseButton", body_, {-420, -40}, {460, 96},
                                     inUse ? kChipOff : kGreen,
                                     inUse ? Tr("Watching now") : Tr("Use for watching"),
                                     lumora::BindWeak(self, &ProfilesView::UseForWatching));
  if (auto* label = use->GetNode()->Find("Label")->GetComponent<ui::Text>()) {
    label->fontSize = 40;
    if (inUse) label->color = kTitle;
  }
  Chip("ShowNewButton", body_, {80, -40}, {460, 96}, profile->ShowNewGroups,
       profile->ShowNewGroups ? Tr("New groups: shown") : Tr("New groups: hidden"),
       lumora::BindWeak(self, &ProfilesView::ToggleShowNew));
  if (all.size() > 1) {
    ParentPillButton("RemoveButton", body_, {530, -40}, {300, 96}, kRed, Tr("Remove"),
                     lumora::BindWeak(self, &ProfilesView::AskRemove))
        ->GetNode()->Find("Label")->GetComponent<ui::Text>()->fontSize = 40;
  }

  // What it sees: all, by age, or group by group.
  if (!host) return;
  const VideoCollection& catalogue = host->WholeCatalogue();
  const std::vector<std::string> names = catalogue.GroupNames();
  const bool seesAll = std::ranges::all_of(names, [&](const std::string& n) { return profile->MaySee(n); });
  Label(Centred("SeesLabel", body_, {-620, -150}, {240, 60}), Tr("Sees:"), 38, kTitle);
  float cx = -380;
  Chip("AllGroups", body_, {cx, -150}, {250, 72}, seesAll, Tr("All groups"),
       lumora::BindWeak(self, &ProfilesView::ApproveAll));
  for (const std::string& ages : catalogue.AgeBands()) {
    cx += 270;
    // Chips step by 270 from -380, so bands stand at -110, 160 and 430; a fourth would land at 700
    // and is left out.
    if (cx > 620) break;
    const std::vector<std::string> band = catalogue.GroupsOfAges(ages);
    // Lit only on an exact match: with groups A, B and C and a band of A and B, the child must see
    // A and B and not C. A band that covers the whole catalogue stays unlit, since "All groups" is
    // lit in that case.
    const bool exactly = !seesAll && std::ranges::all_of(names, [&](const std::string& n) {
      return profile->MaySee(n) == (std::ranges::find(band, n) != band.end());
    });
    Chip("Ages_" + ages, body_, {cx, -150}, {250, 72}, exactly,
         lumora::text::Fill(Tr("Ages {ages}"), "ages", ages),
         lumora::BindWeak(self, &ProfilesView::ApproveAges, ages));
  }
  // One branch is a temporary, so the conditional yields a temporary copy in either case, and the
  // reference keeps it alive to the end of Render.
  const auto& groups = catalogue.Rhymes ? *catalogue.Rhymes : std::vector<VideoGroup>{};
  for (size_t i = 0; i < groups.size() && i < 16; ++i) {
    // Column and row need whole-number division, hence the casts: group 5 is in column 1 of row 1,
    // at x -185 and y -334.
    const float gx = -555 + static_cast<float>(i % static_cast<size_t>(kGroupColumns)) * 370;
    const float gy = -250 - static_cast<float>(i / static_cast<size_t>(kGroupColumns)) * 84;
    // The tap carries GroupName, which MaySee and Approve work with; ShownName is only the text on
    // the chip.
    Chip("Group_" + std::to_string(i), body_, {gx, gy}, kGroupChip,
         profile->MaySee(groups[i].GroupName), groups[i].ShownName(),
         lumora::BindWeak(self, &ProfilesView::ToggleGroup, groups[i].GroupName));
  }
}

void ProfilesView::DumpFields(nlohmann::json& node) const {
  nlohmann::json list = nlohmann::json::array();
  for (size_t i = 0; i < profiles_.All().size(); ++i) {
    const ChildProfile& p = profiles_.All()[i];
    list.push_back({{"id", p.Id},
                    {"name", ShownProfileName(p, i)},
                    {"avatar", p.Avatar},
                    {"approved", p.ApprovedGroups},
                    {"showNew", p.ShowNewGroups}});
  }
  node["profiles"] = list;
  node["active"] = profiles_.ActiveId();
  node["selected"] = selected_;
}

namespace {

Node* BuildNamePad(Node* root, const Ref<ProfilesView>& view) {
  Node* pad = Stretch("NamePad", root);
  AddImage(Stretch("Dim", pad), "white", ui_style::kDim);
  Node* card = ParentCard("Card", pad, {1400, 760});
  Label(Centred("Typed", card, {0, 280}, {1100, 100}), "_", 72, kTitle);
  const char* rows[] = {"ABCDEFGHI", "JKLMNOPQR", "STUVWXYZ"};
  for (int r = 0; r < 3; ++r) {
    const std::string letters = rows[r];
    // Half of the 132 step per letter centres a row: nine keys start at -528, the eight of the
    // last row at -462.
    const float x0 = -(static_cast<float>(letters.size()) - 1) * 66;
    for (size_t i = 0; i < letters.size(); ++i) {
      const std::string letter(1, letters[i]);
      ParentPillButton("Key_" + letter, card, {x0 + static_cast<float>(i) * 132, 140 - r * 120.f},
                       {118, 104}, kBlue, letter,
                       lumora::BindWeak(view, &ProfilesView::TypeLetter, letter));
    }
  }
  ParentPillButton("Space", card, {-420, -250}, {340, 104}, kChipOff, Tr("Space"),
                   lumora::BindWeak(view, &ProfilesView::TypeLetter, std::string(" ")))
      ->GetNode()->Find("Label")->GetComponent<ui::Text>()->color = kTitle;
  ParentPillButton("Delete", card, {0, -250}, {340, 104}, kRed, Tr("Delete"),
                   lumora::BindWeak(view, &ProfilesView::DeleteLetter));
  ParentPillButton("Done", card, {420, -250}, {340, 104}, kGreen, Tr("Done"),
                   lumora::BindWeak(view, &ProfilesView::FinishName));
  // Switched off before the BackLayer is added, because the pad belongs on the layer stack only
  // while it is open.
  pad->SetActive(false);
  pad->AddComponent<BackLayer>("profile-name", lumora::BindWeak(view, &ProfilesView::FinishName));
  return pad;
}

Node* BuildConfirm(Node* root, const Ref<ProfilesView>& view) {
  Node* confirm = Stretch("ConfirmRemove", root);
  AddImage(Stretch("Dim", confirm), "white", ui_style::kDim);
  Node* card = ParentCard("Card", confirm, {1100, 480});
  ui::Text* question = Label(Centred("Question", card, {0, 80}, {980, 200}), "", 52, kTitle);
  question->fontSize = 52;
  ParentPillButton("Remove", card, {-240, -130}, {400, 120}, kRed, Tr("Remove"),
                   lumora::BindWeak(view, &ProfilesView::ConfirmRemove));
  Ref<Node> confirmRef(confirm);
  // Shared by the Keep button and by back, so leaving the question either way removes nothing. The
  // Ref is tested because the lambda can outlive the node.
  auto keep = [confirmRef] {
    if (confirmRef) confirmRef->SetActive(false);
  };
  ParentPillButton("Keep", card, {240, -130}, {400, 120}, kGreen, Tr("Keep"), keep);
  confirm->SetActive(false);
  confirm->AddComponent<BackLayer>("profile-remove", keep);
  return confirm;
}

}  // namespace

Ref<ProfilesView> BuildProfilesPage(const ParentArea& area, ProfilesHost& host) {
  RegisterParentIcons();
  Node* canvas = area.canvas.Get();
  Node* settingsCard = area.settingsPopup ? area.settingsPopup->GetNode()->Find("Card") : nullptr;
  if (!canvas || !settingsCard) return {};

  Node* root = Stretch(node_paths::kProfilesPage, canvas);
  AddImage(Stretch("Dim", root), "white", ui_style::kDim);
  Node* card = ParentCard("Card", root, kPageCardSize);
  Label(Centred("Title", card, {0, 420}, {900, 100}), Tr("Children"), 72, kTitle);
  auto* view = root->AddComponent<ProfilesView>();
  view->host = &host;
  Ref<ProfilesView> viewRef(view);
  ParentCloseButton(card, {kPageCardSize.x / 2 - 50, kPageCardSize.y / 2 - 50},
                    lumora::BindWeak(viewRef, &ProfilesView::Hide));
  // The first body, replaced at each render.
  view->body_ = Stretch("Body", card);
  // Built after the card, so that both overlays are later siblings and lie above it.
  view->pad_ = BuildNamePad(root, viewRef);
  view->confirm_ = BuildConfirm(root, viewRef);

  // Behind the card's pass, like every other control of the card.
  Ref<ParentPass> pass = area.pass;
  ui::Button* open = ParentPillButton(
      node_paths::kProfilesButton, settingsCard, {kSettingsCardSize.x / 2 - 272, 390}, {260, 100}, kBlue,
      Tr("Children"), [pass, viewRef] {
        PopupManager::PlayClick();
        if (pass) pass->Run(lumora::BindWeak(viewRef, &ProfilesView::Show));
      });
  if (auto* label = open->GetNode()->Find("Label")->GetComponent<ui::Text>()) label->fontSize = 38;

  root->SetActive(false);
  root->AddComponent<BackLayer>("profiles", lumora::BindWeak(viewRef, &ProfilesView::Hide));
  // The page was added to the canvas last and would cover the hold message, so that is moved back
  // to the front.
  if (area.holdMessage) area.holdMessage->SetAsLastSibling();
  return viewRef;
}

// --- The picker ---

void ProfilePicker::Pick(int id) {
  Profiles profiles = Profiles::Load();
  const bool other = id != profiles.ActiveId();
  if (other) profiles.Switch(id);
  GetNode()->SetActive(false);
  // The picker is hidden first, so it is already out of the way when the host refreshes the
  // child's screens. Picking the profile in use just closes it.
  if (other && host) host->ProfilesChanged();
}

void ProfilePicker::Close() {
  GetNode()->SetActive(false);
}

ProfilePicker* BuildProfilePicker(const ParentArea& area, ProfilesHost& host) {
  const Profiles profiles = Profiles::Load();
  Node* canvas = area.canvas.Get();
  // The caller gets nullptr without a canvas as well. Past this line there are at least two
  // profiles, so perRow below is not 0 and can be divided by.
  if (!canvas || profiles.All().size() < 2) return nullptr;
  RegisterProfileAvatars();
  Node* root = Stretch(kProfilePickerName, canvas);
  // Not a tap target of its own, but it keeps taps off the gallery below.
  AddImage(Stretch("Back", root), "gradient_sky", Color{1, 1, 1, 1});
  auto* picker = root->AddComponent<ProfilePicker>();
  picker->host = &host;
  Ref<ProfilePicker> pickerRef(picker);

  // One row up to four, two rows above that; large, far enough apart for small fingers.
  const auto& all = profiles.All();
  // Five profiles give perRow 3 and two rows of size 240 and step 330: the first at -330, 0 and
  // 330, the second centred for its own two at -165 and 165. Four stay in one row of size 300, at
  // -585, -195, 195 and 585.
  const size_t perRow = all.size() <= 4 ? all.size() : (all.size() + 1) / 2;
  const size_t rows = (all.size() + perRow - 1) / perRow;
  const float size = rows == 1 ? 300.f : 240.f;
  const float step = size + 90;
  for (size_t i = 0; i < all.size(); ++i) {
    const size_t row = i / perRow, col = i % perRow;
    const size_t inRow = std::min(perRow, all.size() - row * perRow);
    const float x = (static_cast<float>(col) - (static_cast<float>(inRow) - 1) / 2) * step;
    const float y = rows == 1 ? 0.f : (row == 0 ? 200.f : -230.f);
    Node* choice = Centred(("Pick_" + std::to_string(all[i].Id)).c_str(), root, {x, y},
                           {size, size + 70});
    // Fully transparent, but it makes the whole area around avatar and name the tap target.
    Tap(choice, "white", Color{1, 1, 1, 0}, lumora::BindWeak(pickerRef, &ProfilePicker::Pick, all[i].Id));
    Avatar(choice, "Avatar", {0, 35}, size, all[i].Avatar);
    Label(Centred("Name", choice, {0, -size / 2 - 10}, {size + 80, 60}), ShownProfileName(all[i], i),
          50, kTitle);
  }
  root->AddComponent<BackLayer>("profile-picker", lumora::BindWeak(pickerRef, &ProfilePicker::Close));
  if (area.holdMessage) area.holdMessage->SetAsLastSibling();
  return picker;
}

}  // namespace scenes
