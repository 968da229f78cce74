/*
 * Turns a url into its batch id and searches the file cache's reference table for other owners of
 * it before a download is given up; the table belongs to the cache, and nothing is stored here.
 */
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

}  // namespace

bool IsShared(const std::string& url, const lumora::Object* owner) {
  auto id = FileManager::BatchId({url});
  return id && SharedId(*id, FileManager::OwnerKey(owner));
}

// If A and B both hold the batch, a Drop by A leaves it running for B; a later Drop by B finds no
// other holder and cancels it.
void Drop(const std::string& url, const lumora::Object* owner) {
  auto id = FileManager::BatchId({url});
  if (!id) return;
  if (!SharedId(*id, FileManager::OwnerKey(owner))) {
    FileManager::CancelDownload({url});
    return;
  }
  auto& running = FileManager::CurrentDownloads();
  if (auto batch = running.find(*id); batch != running.end())
    FileManager::RemoveReference(owner, batch->second.get());
}

void ReleaseAll(const lumora::Object* owner) {
  FileManager::RemoveReference(owner, nullptr);
}

}  // namespace DownloadInterest
