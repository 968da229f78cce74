/*
 * Builds the page of downloadable video groups and keeps it in step with the OfflineGroups model.
 * BuildOfflineVideosPage creates the model, the nodes and one row per group, then binds the view;
 * from there the model's events redraw rows, and a tap on a row's button goes back to the model by
 * index. A row and its group share that index, so both lists must keep the same order. The two
 * storage labels also refresh themselves by polling, apart from the model's events.
 */
#include "parents/OfflineVideosPage.h"

#include <nlohmann/json.hpp>

#include "art/ParentIcons.h"
#include "cache/FileManager.h"
#include "parents/ParentPalette.h"
#include "parents/ParentPass.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "promotion/Popup.h"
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
using build::Rect;
using build::Stretch;
using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

constexpr Color kBlue = parent_palette::kBlue;
constexpr Color kGreen = parent_palette::kGreen;
constexpr Color kGrey = Rgb8(105, 96, 140);
constexpr Color kRed = Rgb8(214, 60, 72);
constexpr Color kTrack = Rgb8(226, 221, 242);
constexpr Color kRowBack{1, 1, 1, 1};
constexpr Color kWaiting = Rgb8(176, 170, 196);

constexpr Vec2 kPageCardSize{1500, 940};
constexpr Vec2 kListSize{1400, 680};
constexpr Vec2 kRowSize{1360, 150};
constexpr float kRowSpacing = 18;

// Shapes made here are decoration: they take no touches, so taps and drags reach what lies around
// them.
ui::Image* Sliced(Node* node, const char* sprite, Color color) {
  ui::Image* image = AddImage(node, sprite, color);
  image->type = ui::Image::Type::Sliced;
  image->raycastTarget = false;
  return image;
}

ui::Text* LeftText(Node* node, const std::string& text, int size, Color color) {
  ui::Text* label = AddText(node, text, size, color);
  label->alignment = ui::TextAnchor::MiddleLeft;
  return label;
}

std::string FailureText(EFailureReason reason) {
  switch (reason) {
    case EFailureReason::INTERNETCONNECTION:
      return Tr("stopped: no internet connection");
    case EFailureReason::STORAGEFULL:
      return Tr("stopped: the device is full");
    // These two share the general text below. Without a default label, a compiler that checks
    // switches can point out a reason added later.
    case EFailureReason::TECHNICAL:
    case EFailureReason::SELF:
      break;
  }
  return Tr("stopped before the end");
}

std::string StorageText() {
  return lumora::text::Fill(Tr("Downloads: {size}"), "size",
                            OfflineGroups::SizeText(OfflineGroups::StorageUsed()));
}

// A storage line ("Downloads: 312 MB"): read again each time it shows, and twice a second
// while videos download (a group from the page, or a video tapped in the gallery), once
// more when the last one ends.
class StorageLine : public lumora::Component {
 public:
  static constexpr double kEverySeconds = 0.5;
  Ref<ui::Text> text;

 protected:
  void OnEnabled() override { Read(); }
  void OnUpdate() override {
    const bool downloading = !FileManager::CurrentDownloads().empty();
    // Idle now and idle before: nothing can have changed, so the folder is not measured.
    if (!downloading && !wasDownloading_) return;
    const double now = GetEngine().UnscaledTime();
    // The half-second limit holds only while something downloads. With a read at 10.0 s the next
    // is due at 10.5 s, but if the last download ends at 10.2 s this test lets the update through,
    // the final size is read at once, and wasDownloading_ turns false to stop the polling.
    if (downloading && now < nextRead_) return;
    wasDownloading_ = downloading;
    Read();
  }

 private:
  void Read() {
    // Unscaled time keeps the rhythm even if the game's time is slowed or paused.
    nextRead_ = GetEngine().UnscaledTime() + kEverySeconds;
    if (text) text->SetText(StorageText());
  }
  bool wasDownloading_ = false;
  double nextRead_ = 0;
};

// Creates the parts for every state at once and hides those of a running or finished download;
// RenderRow later picks what shows. The row's position is left at zero because the column's layout
// group places it.
OfflineRow BuildRow(Node* content, size_t index, const OfflineGroup& group,
                    const Ref<OfflineGroups>& model, ParentPass& pass) {
  OfflineRow row;
  Node* root = Rect(("Row_" + std::to_string(index)).c_str(), content, {0.5f, 1}, {0.5f, 1}, {0, 0},
                    kRowSize);
  row.root = root;
  Sliced(root, "rounded_rect", kRowBack);
  row.name = LeftText(Rect("Name", root, {0, 0.5f}, {0, 0.5f}, {40, 28}, {720, 70}, {0, 0.5f}),
                      group.ShownName(), 50, ui_style::kTitle);
  row.info = LeftText(Rect("Info", root, {0, 0.5f}, {0, 0.5f}, {40, -36}, {720, 50}, {0, 0.5f}),
                      OfflineRowInfo(group), 34, kGrey);

  // The bar spans x 60 to 440 and the percent 440 to 570, while the button below spans 340 to 640.
  // They overlap, so they must not show together; RenderRow keeps them apart by state.
  Node* bar = Centred("Progress", root, {250, 0}, {380, 40});
  Sliced(bar, "rounded_rect", kTrack);
  ui::Image* fill = AddImage(Stretch("Fill", bar), "white", kBlue);
  fill->type = ui::Image::Type::Filled;
  fill->fillMethod = ui::Image::FillMethod::Horizontal;
  fill->fillAmount = 0;
  fill->raycastTarget = false;
  row.fill = fill;
  row.percent = AddText(Centred("Percent", root, {505, 0}, {130, 60}), "0%", 40, kBlue);
  row.bar = bar;
  bar->SetActive(false);
  row.percent->GetNode()->SetActive(false);

  // The click carries the row's index for good, so reordering the model's groups without
  // rebuilding the rows would download the wrong one. The weak binding makes a late click harmless
  // once the model is gone.
  ui::Button* button =
      ParentPillButton("DownloadButton", root, {490, 0}, {300, 100}, kBlue, Tr("Download"),
                       pass.Guard(lumora::BindWeak(model, &OfflineGroups::Download, index)));
  row.button = button->GetNode();
  // Relies on PillButton in ParentArea.cpp naming its text node "Label"; the result is used
  // unchecked, so a rename there has to be matched here.
  row.buttonText = button->GetNode()->Find("Label")->GetComponent<ui::Text>();
  row.buttonText->fontSize = 44;

  // One node holds both the words and the badge, so a single SetActive switches the whole mark.
  Node* mark = Centred("OnDevice", root, {0, 0}, {kRowSize.x, kRowSize.y});
  AddText(Centred("Label", mark, {330, 0}, {330, 60}), Tr("On this device"), 38, kGreen);
  Node* badge = Centred("Badge", mark, {575, 0}, {110, 110});
  AddImage(badge, "circle", kGreen)->raycastTarget = false;
  AddImage(Centred("Tick", badge, {0, 0}, {78, 78}), kTickIcon, Color{1, 1, 1, 1})->raycastTarget =
      false;
  row.mark = mark;
  mark->SetActive(false);
  return row;
}

}  // namespace

// Joins up to three parts with a middle dot: "120 MB · 3 videos" for a known size, "… · 3 videos"
// while it is awaited, and plain "3 videos" when it cannot be known. A failed group gets the
// reason appended, whichever form came first.
std::string OfflineRowInfo(const OfflineGroup& group) {
  const size_t count = group.VideoUrls.size();
  std::string text = lumora::text::TrN("{n} video", "{n} videos", count);
  if (group.Bytes) {
    text = OfflineGroups::SizeText(*group.Bytes) + " \xC2\xB7 " + text;
  } else if (!group.SizeUnknown && count > 0) {
    text = "\xE2\x80\xA6 \xC2\xB7 " + text;  // the size is on its way
  }
  if (group.State == EOfflineGroupState::Failed) text += " \xC2\xB7 " + FailureText(group.Failure);
  return text;
}

// --- The view ---

void OfflineVideosView::Bind(OfflineGroups* model) {
  // `model` must not be null. Each subscription made here has its Remove in OnDestroyed; add them
  // in pairs.
  groups = model;
  model->OnChanged.Add(this, &OfflineVideosView::Render);
  model->OnProgress.Add(this, &OfflineVideosView::OnProgress);
  model->OnGroupChanged.Add(this, &OfflineVideosView::RenderRow);
  // The groups' own titles are the catalogue's, not the lookup's: they follow a change of
  // language here.
  lumora::text::Translations::Global().OnChanged.Add(this, &OfflineVideosView::Render);
}

// The global translations outlive this view, so that subscription is dropped even when the model
// is already gone.
void OfflineVideosView::OnDestroyed() {
  lumora::text::Translations::Global().OnChanged.Remove(this, &OfflineVideosView::Render);
  if (!groups) return;
  groups->OnChanged.Remove(this, &OfflineVideosView::Render);
  groups->OnProgress.Remove(this, &OfflineVideosView::OnProgress);
  groups->OnGroupChanged.Remove(this, &OfflineVideosView::RenderRow);
}

// Opening reloads the groups' state and asks for sizes each time, since files may have changed
// while the page was closed.
void OfflineVideosView::Show() {
  GetNode()->SetActive(true);
  if (!groups) return;
  groups->Refresh();
  groups->RequestSizes();
}

void OfflineVideosView::Hide() {
  GetNode()->SetActive(false);
}

void OfflineVideosView::Render() {
  for (size_t i = 0; i < rows.size(); ++i)
    RenderRow(i);
  // Measured once and written to both labels, so they agree.
  const std::string used = StorageText();
  if (storage) storage->SetText(used);
  if (cardStorage) cardStorage->SetText(used);
}

// An index without a row or without a group is ignored, so an event that arrives for a group not
// drawn here does no harm.
void OfflineVideosView::RenderRow(size_t index) {
  if (!groups || index >= rows.size() || index >= groups->Groups().size()) return;
  const OfflineGroup& group = groups->Groups()[index];
  OfflineRow& row = rows[index];
  if (row.name) row.name->SetText(group.ShownName());
  if (row.info) row.info->SetText(OfflineRowInfo(group));
  // The state selects one set of controls: Downloading shows the bar and percent, OnDevice the
  // mark, and the other three the button. The percent is written even while hidden; 45 becomes
  // "45%" and a fill of 0.45.
  const bool downloading = group.State == EOfflineGroupState::Downloading;
  if (row.bar) row.bar->SetActive(downloading);
  if (row.percent) {
    row.percent->GetNode()->SetActive(downloading);
    row.percent->SetText(std::to_string(group.Percent) + "%");
  }
  if (row.fill) row.fill->fillAmount = static_cast<float>(group.Percent) / 100.f;
  if (row.mark) row.mark->SetActive(group.State == EOfflineGroupState::OnDevice);
  const bool waiting = group.State == EOfflineGroupState::Waiting;
  const bool offered = waiting || group.State == EOfflineGroupState::NotOnDevice ||
                       group.State == EOfflineGroupState::Failed;
  if (!row.button) return;
  // A group with no videos gets no button, as there would be nothing to download.
  row.button->SetActive(offered && !group.VideoUrls.empty());
  // A waiting group keeps its button in sight, greyed and dead to taps, so the download cannot be
  // asked for twice.
  if (auto* button = row.button->GetComponent<ui::Button>()) button->interactable = !waiting;
  if (auto* back = row.button->GetComponent<ui::Image>()) back->color = waiting ? kWaiting : kBlue;
  if (row.buttonText) {
    row.buttonText->SetText(waiting                                     ? Tr("Waiting\xE2\x80\xA6")
                            : group.State == EOfflineGroupState::Failed ? Tr("Try again")
                                                                        : Tr("Download"));
  }
}

// The percent argument is ignored because RenderRow reads group.Percent; the model therefore has
// to store the new value before it raises the event.
void OfflineVideosView::OnProgress(size_t index, int) {
  RenderRow(index);
}

void OfflineVideosView::DumpFields(nlohmann::json& node) const {
  nlohmann::json list = nlohmann::json::array();
  if (groups) {
    for (const OfflineGroup& group : groups->Groups()) {
      // Indexed by the numeric value of the state, so these strings must follow the order of
      // EOfflineGroupState, and a new state needs its string here.
      static constexpr const char* kStates[] = {"not on device", "waiting", "downloading",
                                                "on device", "failed"};
      list.push_back({{"name", group.ShownName()},
                      {"state", kStates[static_cast<int>(group.State)]},
                      {"info", OfflineRowInfo(group)},
                      {"percent", group.Percent}});
    }
  }
  node["groups"] = list;
  if (storage) node["storage"] = storage->GetText();
}

// --- Building ---

OfflineVideosPage BuildOfflineVideosPage(const ParentArea& area,
                                         const std::vector<VideoGroup>& groups) {
  RegisterParentIcons();
  OfflineVideosPage page;
  Node* canvas = area.canvas.Get();
  Node* settingsCard =
      area.settingsPopup ? area.settingsPopup->GetNode()->Find(node_paths::kCard) : nullptr;
  ParentPass* pass = area.pass.Get();
  // Checked before anything is created: on failure the caller gets a page of null refs and no
  // half-built nodes are left behind.
  if (!canvas || !settingsCard || !pass) return page;

  // The state lives on a node of its own that never hides, so its work goes on while the
  // page is closed.
  auto* model = Node::Create("OfflineGroups")->AddComponent<OfflineGroups>();
  Ref<OfflineGroups> modelRef(model);
  page.groups = model;

  Node* root = Stretch(node_paths::kOfflinePage, canvas);
  page.root = root;
  AddImage(Stretch("Dim", root), "white", ui_style::kDim);
  Node* card = ParentCard(node_paths::kCard, root, kPageCardSize);
  AddText(Centred("Title", card, {0, 395}, {900, 100}), Tr("Offline videos"), 72, ui_style::kTitle);
  Node* storageNode = Centred("Storage", card, {0, 322}, {1200, 56});
  ui::Text* storage = AddText(storageNode, StorageText(), 38, kGrey);
  storageNode->AddComponent<StorageLine>()->text = storage;

  Node* list = Centred("List", card, {0, -80}, kListSize);
  auto* scroll = list->AddComponent<ui::ScrollView>();
  scroll->horizontal = false;
  scroll->vertical = true;
  // Not empty at the start, so the layout pass reaches it before its fitter has sized it.
  Node* content = Rect("Content", list, {0, 1}, {1, 1}, {0, 0}, {0, 1}, {0.5f, 1});
  auto* column = content->AddComponent<ui::VerticalLayoutGroup>();
  // Four rows take 4 * 150 + 3 * 18 = 654 units and fit the list's 680; five take 822, and the
  // list has to scroll.
  column->spacing = kRowSpacing;
  column->childAlignment = ui::ChildAlignment::UpperCenter;
  auto* fitter = content->AddComponent<ui::ContentSizeFitter>();
  // Lets the content grow with its rows, which gives the scroll view its range.
  fitter->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  scroll->SetContent(ui::RectTransform::Of(content));
  scroll->SetViewport(ui::RectTransform::Of(list));

  auto* view = root->AddComponent<OfflineVideosView>();
  page.view = view;
  view->storage = storage;
  // Comes before the row loop, which reads the groups back from the model, and before Bind, so the
  // view hears no event while its rows are incomplete.
  model->SetGroups(groups);
  for (size_t i = 0; i < model->Groups().size(); ++i)
    view->rows.push_back(BuildRow(content, i, model->Groups()[i], modelRef, *pass));
  if (groups.empty()) {
    AddText(Centred("Empty", card, {0, -60}, {1200, 100}), Tr("No videos yet"), 48, kGrey);
  }
  Ref<OfflineVideosView> viewRef(view);
  ParentCloseButton(card, {kPageCardSize.x / 2 - 50, kPageCardSize.y / 2 - 50},
                    lumora::BindWeak(viewRef, &OfflineVideosView::Hide));

  // On the settings card: the button that opens the page, and the storage line.
  ParentPillButton(kOfflineButtonName, settingsCard, {-260, kSettingsRowLast}, {470, 130}, kBlue,
                   Tr("Offline videos"),
                   pass->Guard(lumora::BindWeak(viewRef, &OfflineVideosView::Show)));
  // Same x and width as the erase button in BuildSettingsPopup and 85 below its centre; moving
  // that button means moving this line too.
  Node* line = Centred(kStorageLabelName, settingsCard, {260, kSettingsRowContent - 85}, {470, 50});
  ui::Text* cardStorage = AddText(line, StorageText(), 34, kGrey);
  line->AddComponent<StorageLine>()->text = cardStorage;
  view->cardStorage = cardStorage;

  view->Bind(model);
  // Brings rows and labels up to the model's present state, as whatever changed before Bind went
  // unheard.
  view->Render();
  root->SetActive(false);
  root->AddComponent<BackLayer>("offline-videos", [viewRef] {
    if (viewRef) viewRef->Hide();
  });
  // Above the settings popup; the hold message stays above everything.
  if (area.holdMessage) area.holdMessage->SetAsLastSibling();
  return page;
}

}  // namespace scenes
