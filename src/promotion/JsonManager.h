// JsonManager: the promotion document and its pictures, on the more-apps button. The
// document comes from PROMO_URL once and is then read from "MoreAppsData/MoreAppData.json"
// under the app data directory; the pictures are downloaded on every start of the scene,
// one at a time, and copied into the same folder. The list panel is built from the large
// pictures and the icon cycles through the thumbnails; the button stays hidden until both
// passes have finished, whatever their outcome.
//
// Only an answer that succeeded and parses is cached, and a cached document that does not
// parse is deleted and fetched again. InIt() while a fetch or a load runs does nothing; a
// load cut short by the button being hidden starts again when it is shown. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/ui/CanvasGroup.h"
#include "promotion/AllAppsData.h"
#include "promotion/Connectivity.h"
#include "promotion/LinkOpener.h"
#include "promotion/PromoIconManger.h"

class JsonManager : public lumora::Component {
 public:
  explicit JsonManager(std::shared_ptr<promotion::Connectivity> connectivity)
      : connectivity_(std::move(connectivity)) {}

  // Set when the component first becomes active.
  static inline lumora::Ref<JsonManager> Instance;

  static constexpr const char* JsonFileName = "MoreAppData.json";
  static constexpr const char* FolderName = "MoreAppsData";

  AllAppsData AllAppsData_;
  lumora::Ref<PromoIconManger> PromoIconManger_;
  // The template of one list entry (an OtherAppsPromoUIManger) and where entries go.
  std::string ItemPrefab;
  lumora::Ref<lumora::Node> ItemParent;
  lumora::Ref<lumora::ui::CanvasGroup> canvasGroup;
  std::string RandomImgLink;
  std::string RandomstoreLink;
  bool DataIsLoaded = false;

  // Given to every list entry: where a tap takes its store link.
  promotion::LinkOut openLink;

  void InIt();
  void RandomData();
  // Fetches the document again and rewrites the cache.
  void GetDataFromOnline();
  void openmoreApps() { InIt(); }

  void UseJsonData(const AllAppsData& document);
  void ShowPromoItems(const std::vector<PromoTexture>& textures);
  void ShowThumbnailItems(std::vector<PromoTexture> textures);

  // True while the document is fetched or read, or its pictures load.
  bool IsBusy() const { return busy_; }

  // "<data dir>/MoreAppsData/"
  static std::string FolderPath();
  // The single safe name a picture of `link` is written under in the folder.
  static std::string ImageFileName(const std::string& link);

 protected:
  void OnFirstActive() override;
  void OnEnabled() override;
  void OnDestroyed() override;

 private:
  enum class Source { Cache, Online };
  lumora::Task Load(Source source);
  lumora::Task LoadPictures(std::vector<std::string> imageLinks,
                            std::vector<std::string> thumbnailLinks);
  lumora::Task LoadTextures(const std::vector<std::string>& links, std::vector<PromoTexture>& out);
  void Start(lumora::Task task);
  void SwitchButton(bool on);
  void WriteDocument(const std::string& text);

  std::shared_ptr<promotion::Connectivity> connectivity_;
  bool busy_ = false;
  bool interrupted_ = false;
  lumora::TaskHandle task_;
};
