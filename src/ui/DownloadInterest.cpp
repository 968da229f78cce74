#include "ui/DownloadInterest.h"

#include <algorithm>

#include "cache/FileManager.h"

namespace DownloadInterest {
namespace {

bool SharedId(const std::string& id, const std::string& ownerKey) {
  for (const auto& [key, ids] : FileManager::DownloadReferences()) {
    if (key == ownerKey) continue;
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  }
  return false;
}

void Forget(const std::string& ownerKey, const std::string& id) {
  auto& references = FileManager::DownloadReferences();
  auto entry = references.find(ownerKey);
  if (entry == references.end()) return;
  std::erase(entry->second, id);
  if (entry->second.empty()) references.erase(entry);
}

}  // namespace

bool IsShared(const std::string& url, const lumora::Object* owner) {
  auto id = FileManager::BatchId({url});
  return id && SharedId(*id, FileManager::OwnerKey(owner));
}

void Drop(const std::string& url, const lumora::Object* owner) {
  auto id = FileManager::BatchId({url});
  if (!id) return;
  const std::string key = FileManager::OwnerKey(owner);
  if (!SharedId(*id, key)) FileManager::CancelDownload({url});
  Forget(key, *id);
}

void ReleaseAll(const lumora::Object* owner) {
  const std::string key = FileManager::OwnerKey(owner);
  auto& references = FileManager::DownloadReferences();
  auto entry = references.find(key);
  if (entry == references.end()) return;
  std::erase_if(entry->second, [&](const std::string& id) { return SharedId(id, key); });
  if (entry->second.empty()) {
    references.erase(entry);
    return;
  }
  FileManager::RemoveReference(owner, nullptr);
}

}  // namespace DownloadInterest
