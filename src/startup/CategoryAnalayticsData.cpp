/*
 * Counts how often each scene is opened and keeps the counts as JSON in one preference. The store
 * is read on first activation, changed in memory by OnSceneOpened, and written back after each
 * change and on destruction. An unset store means that no readable data was found and no scene has
 * been opened since.
 */
#include "startup/CategoryAnalayticsData.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/Log.h"
#include "platform/services/prefs/PreferenceStore.h"

namespace {

// Returns nullopt when the text is not a JSON object, but an empty store when only the list is
// missing or is no array. Entries that are not objects are skipped.
std::optional<CategoriesAnalyticsStore> ParseStore(const std::string& text) {
  // The last argument turns exceptions off; a syntax error gives a discarded value instead.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  CategoriesAnalyticsStore store;
  auto list = json.find("allCategoriesAnalyticsData");
  if (list == json.end() || !list->is_array()) return store;
  for (const auto& item : *list) {
    if (!item.is_object()) continue;
    CategoryData data;
    // A missing or wrongly typed member keeps its default, 0 or the empty name, and the entry
    // still counts.
    if (auto it = item.find("sceneOpened"); it != item.end() && it->is_number_integer())
      data.sceneOpened = it->get<int>();
    if (auto it = item.find("sceneName"); it != item.end() && it->is_string())
      data.sceneName = it->get<std::string>();
    store.allCategoriesAnalyticsData.push_back(std::move(data));
  }
  return store;
}

}  // namespace

void CategoryAnalayticsData::OnFirstActive() {
  const std::string text = lumora::PreferenceStore::Shared().GetString(
      GameConstants::CATEGORIES_ANALYTICS_DATA, std::string_view{});
  if (text.empty()) {
    lumora::Log::Error("In constructor of CategoryAnalyticsData");
    return;
  }
  store_ = ParseStore(text);
}

void CategoryAnalayticsData::OnDestroyed() {
  GenericManager<CategoryAnalayticsData>::OnDestroyed();
  SaveStore();
}

void CategoryAnalayticsData::SaveStore() const {
  // Without a store nothing is written, so unreadable text stays in the preference until a scene
  // is opened.
  if (!store_) return;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& data : store_->allCategoriesAnalyticsData) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["sceneOpened"] = data.sceneOpened;
    item["sceneName"] = data.sceneName;
    list.push_back(std::move(item));
  }
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["allCategoriesAnalyticsData"] = std::move(list);
  (void)lumora::PreferenceStore::Shared().SetString(GameConstants::CATEGORIES_ANALYTICS_DATA,
                                                    root.dump());
}

void CategoryAnalayticsData::OnSceneOpened(const std::string& sceneName) {
  if (!store_) store_ = CategoriesAnalyticsStore{};
  bool matched = false;
  // The loop does not stop at the first match, so duplicate names are all counted up.
  for (auto& data : store_->allCategoriesAnalyticsData) {
    if (data.sceneName != sceneName) continue;
    ++data.sceneOpened;
    matched = true;
  }
  if (!matched) store_->allCategoriesAnalyticsData.push_back({1, sceneName});
  SaveStore();
}

std::string CategoryAnalayticsData::GetLowestUsedCategory() {
  if (!store_ || store_->allCategoriesAnalyticsData.empty()) return {};
  auto& list = store_->allCategoriesAnalyticsData;
  // Sorts the store itself in descending order, so counts 2, 5, 1 become 5, 2, 1 and the last
  // entry is the least opened. The new order is saved with the next write.
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[i].sceneOpened < list[j].sceneOpened) std::swap(list[i], list[j]);
    }
  }
  return list.back().sceneName;
}
