/*
 * Loads the promotion document, from the disk copy or the network, then its pictures, and fills
 * the app list and the thumbnail icon from them. The button stays invisible and takes no input
 * until both rounds of pictures have been tried. One load runs at a time, guarded by busy_, and a
 * load cut short sets interrupted_ so that the next enabling starts over. RandomData draws from
 * the loaded document for the promotion panel, which reads the two links it leaves behind.
 */
#include "promotion/JsonManager.h"

#include <random>

#include "common/ComponentExtensions.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/image/Image.h"
#include "promotion/OtherAppsPromoUIManger.h"
#include "services/NewRemoteServices.h"

namespace {

std::string LinkError(const std::string& link, const std::string& error) {
  return "Link :" + link + ", Error " + error;
}

// Clears the busy flag however the task ends, and remembers a load that was cut short.
class BusyScope {
 public:
  BusyScope(bool& busy, bool& interrupted) : busy_(busy), interrupted_(interrupted) {
    busy_ = true;
    interrupted_ = false;
  }
  // Stopping the task destroys the coroutine's locals, so this also runs when the load is cut off
  // at a co_await. Only then is finished still false.
  ~BusyScope() {
    busy_ = false;
    if (!finished) interrupted_ = true;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  bool finished = false;

 private:
  bool& busy_;
  bool& interrupted_;
};

}  // namespace

std::string JsonManager::FolderPath() {
  return lumora::files::Join(lumora::files::DataDir(), FolderName) + "/";
}

// The query is cut before the last slash is looked for, since a query may hold slashes itself:
// "a/cat.png?u=x/y" becomes "a/cat.png" and then "cat.png", where the other order would give "y".
std::string JsonManager::ImageFileName(const std::string& link) {
  std::string_view name = link;
  if (auto cut = name.find_first_of("?#"); cut != std::string_view::npos)
    name = name.substr(0, cut);
  if (auto slash = name.find_last_of('/'); slash != std::string_view::npos)
    name = name.substr(slash + 1);
  std::string safe = lumora::files::SafeFileName(name);
  // The document's own name is taken.
  if (safe == JsonFileName) safe = "image-" + safe;
  return safe;
}

void JsonManager::OnFirstActive() {
  Instance = this;
  lumora::Node* node = GetNode();
  // The group has to be in place before SwitchButton, which does nothing without one.
  auto* group = node->GetComponent<lumora::ui::CanvasGroup>();
  if (!group) group = node->AddComponent<lumora::ui::CanvasGroup>();
  canvasGroup = group;
  SwitchButton(false);
  InIt();
}

void JsonManager::OnEnabled() {
  // A load stopped by the button being hidden starts again, or the button would stay
  // invisible for the rest of the scene.
  if (interrupted_ && !busy_) InIt();
}

void JsonManager::OnDestroyed() {
  // Another instance may have taken the slot since, and its registration must survive this one's
  // end.
  if (Instance == this) Instance.Reset();
}

void JsonManager::SwitchButton(bool on) {
  lumora::ui::CanvasGroup* group = canvasGroup.Get();
  if (!group) return;
  // Alpha alone would only hide the button, so the two input flags change with it.
  group->alpha = on ? 1.0f : 0.0f;
  group->interactable = on;
  group->blocksRaycasts = on;
}

void JsonManager::InIt() {
  if (busy_) return;
  PromoIconManger* icon = PromoIconManger_.Get();
  if (!connectivity_->IsOnline()) {
    if (icon) icon->GetNode()->SetActive(false);
    return;
  }
  // Back online after an offline start: the icon comes back.
  if (icon) icon->GetNode()->SetActive(true);
  Start(Load(Source::Cache));
}

void JsonManager::GetDataFromOnline() {
  if (busy_) return;
  Start(Load(Source::Online));
}

void JsonManager::Start(lumora::Task task) {
  if (!IsActiveAndEnabled()) {
    // An inactive component starts no task; the request is remembered and OnEnabled picks it up
    // through InIt.
    interrupted_ = true;
    return;
  }
  task_ = StartTask(std::move(task));
}

lumora::Task JsonManager::Load(Source source) {
  BusyScope scope(busy_, interrupted_);
  const std::string path = FolderPath() + JsonFileName;
  std::optional<AllAppsData> document;
  // An Online load skips the disk copy, and a successful one replaces it below.
  if (source == Source::Cache && lumora::files::Exists(path)) {
    auto text = lumora::files::ReadFile(path);
    if (text) {
      if (auto parsed = AllAppsData::Parse(*text)) document = std::move(*parsed);
    }
    if (!document) {
      // A damaged copy would block the promotion for good.
      lumora::Log::Error("Cached promotion document is unreadable; fetching it again");
      (void)lumora::files::DeleteFile(path);
    }
  }
  if (!document) {
    const std::string link = NewRemoteServices::PROMO_URL;
    auto request = lumora::HttpClient::Shared().Get(link, lumora::DownloadKind::Text);
    co_await request;
    if (!request->Succeeded()) {
      lumora::Log::Error(LinkError(link, request->Error()));
      // A failed download counts as finished, so hiding and showing the button does not repeat it.
      // Only a stopped load is resumed that way.
      scope.finished = true;
      co_return;
    }
    auto parsed = AllAppsData::Parse(request->Text());
    if (!parsed) {
      lumora::Log::Error(LinkError(link, parsed.message()));
      scope.finished = true;
      co_return;
    }
    document = std::move(*parsed);
    // The text is written only after it has parsed, so a bad reply never replaces the cached copy.
    // A failed write is just logged, and this run still uses the document in memory.
    WriteDocument(request->Text());
  }
  UseJsonData(*document);
  // RandomData returns early while this flag is false and draws from AllAppsData_, so both must be
  // set before the call.
  DataIsLoaded = true;
  RandomData();
  std::vector<std::string> imageLinks, thumbnailLinks;
  for (const AppsData& app : AllAppsData_.AppsData) {
    imageLinks.push_back(app.ImageLink);
    thumbnailLinks.push_back(app.ThumbnailLink);
  }
  co_await LoadPictures(std::move(imageLinks), std::move(thumbnailLinks));
  scope.finished = true;
}

void JsonManager::WriteDocument(const std::string& text) {
  const std::string folder = FolderPath();
  lumora::Status written = lumora::files::CreateDirectories(folder);
  if (written) written = lumora::files::WriteFileAtomic(folder + JsonFileName, text);
  if (!written) lumora::Log::Error(written.message());
}

void JsonManager::UseJsonData(const AllAppsData& document) {
  AllAppsData_ = document;
}

// The promo items appear before the first thumbnail is requested. The button is switched on at the
// end even if pictures failed, because LoadTextures reports failures only as null entries.
lumora::Task JsonManager::LoadPictures(std::vector<std::string> imageLinks,
                                       std::vector<std::string> thumbnailLinks) {
  std::vector<PromoTexture> images, thumbnails;
  co_await LoadTextures(imageLinks, images);
  ShowPromoItems(images);
  co_await LoadTextures(thumbnailLinks, thumbnails);
  ShowThumbnailItems(std::move(thumbnails));
  if (PromoIconManger* icon = PromoIconManger_.Get()) {
    if (lumora::Node* first = icon->GetNode()->Child(0)) first->SetActive(true);
  }
  SwitchButton(true);
}

// Both references are used across suspensions; they stay valid because the awaiting LoadPictures
// holds the vectors in its own frame.
lumora::Task JsonManager::LoadTextures(const std::vector<std::string>& links,
                                       std::vector<PromoTexture>& out) {
  // Sized up front so that entry i belongs to app i whatever fails. With three links and the
  // second failing, the result is picture, null, picture, and the third picture still meets the
  // third store link.
  out.assign(links.size(), nullptr);
  const std::string folder = FolderPath();
  bool folderMade = false;
  for (size_t i = 0; i < links.size(); ++i) {
    auto request = lumora::HttpClient::Shared().Get(links[i], lumora::DownloadKind::Bytes);
    co_await request;
    if (!request->Succeeded()) {
      lumora::Log::Error(LinkError(links[i], request->Error()));
      continue;
    }
    auto decoded = lumora::DecodeImage(std::string_view(request->Body()));
    if (!decoded) {
      lumora::Log::Error(LinkError(links[i], decoded.message()));
      continue;
    }
    out[i] = std::make_shared<const lumora::render::Image>(std::move(*decoded));
    // The folder is made once, at the first decoded picture. If that fails, only the disk copy is
    // skipped: out[i] is already set, and the next picture tries again.
    if (!folderMade) {
      if (auto made = lumora::files::CreateDirectories(folder); !made) {
        lumora::Log::Error(made.message());
        continue;
      }
      folderMade = true;
    }
    if (auto saved =
            lumora::files::WriteFileAtomic(folder + ImageFileName(links[i]), request->Body());
        !saved)
      lumora::Log::Error(saved.message());
  }
}

void JsonManager::ShowPromoItems(const std::vector<PromoTexture>& textures) {
  lumora::Node* parent = ItemParent.Get();
  // Items are built once; a later load that finds children leaves them as they are instead of
  // adding a second set.
  if (!parent || parent->ChildCount() > 0) return;
  const auto& apps = AllAppsData_.AppsData;
  for (size_t i = 0; i < apps.size(); ++i) {
    lumora::Node* item = ComponentExtensions::AddChild(parent, ItemPrefab);
    if (!item) return;
    auto* entry = item->GetComponentInChildren<OtherAppsPromoUIManger>(true);
    if (!entry) continue;
    entry->openLink = openLink;
    entry->LoadPromoImage(i < textures.size() ? textures[i] : nullptr, apps[i].StoreLink.Google);
  }
}

void JsonManager::ShowThumbnailItems(std::vector<PromoTexture> textures) {
  if (PromoIconManger* icon = PromoIconManger_.Get())
    icon->StartShowingThumbnail(std::move(textures));
}

void JsonManager::RandomData() {
  if (!DataIsLoaded) return;
  const auto& apps = AllAppsData_.AppsData;
  // An empty list must leave here, as size() - 1 would wrap around to a huge upper bound. The
  // bounds are inclusive, so four apps give an index from 0 to 3.
  if (apps.empty()) return;
  static thread_local std::mt19937 random{std::random_device{}()};
  const size_t index = std::uniform_int_distribution<size_t>(0, apps.size() - 1)(random);
  // Both links come from the same index, so the picture shown and the store page opened belong to
  // one app. The early returns above leave the previous pair untouched.
  RandomImgLink = apps[index].ImageLink;
  RandomstoreLink = apps[index].StoreLink.Google;
  lumora::Log::Info("Total data : " + std::to_string(apps.size()) +
                    " Random :" + std::to_string(index));
}
