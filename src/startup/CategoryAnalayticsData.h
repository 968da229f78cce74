// CategoryAnalayticsData: per-scene open counts kept in the preference
// "categoriesAnalyticsData". Part of the shared framework; no screen of this app calls it.
// Persistent; main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/GenericSingleton.h"
#include "storage/GameConstants.h"

struct CategoryData {
  int sceneOpened = 0;
  std::string sceneName;
};

struct CategoriesAnalyticsStore {
  std::vector<CategoryData> allCategoriesAnalyticsData;
};

class CategoryAnalayticsData : public GenericManager<CategoryAnalayticsData> {
 public:
  void OnSceneOpened(const std::string& sceneName);
  // The name of the least opened scene; empty when nothing is stored.
  std::string GetLowestUsedCategory();

  const std::optional<CategoriesAnalyticsStore>& Store() const { return store_; }

 protected:
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  void SaveStore() const;
  std::optional<CategoriesAnalyticsStore> store_;
};
