// DownloadInterest: an owner's interest in the file cache's download batches, given up
// without harming the other owners of a shared batch. CancelDownload fails a batch for
// everyone, so an image that scrolls away cancels only a download that no one else waits
// for, and otherwise just stops hearing of it. Main thread only.
#pragma once

#include <string>

#include "platform/runtime/Object.h"

namespace DownloadInterest {

// True when an owner other than `owner` holds a reference to the running batch of `url`.
bool IsShared(const std::string& url, const lumora::Object* owner);
// Drops `owner`'s interest in the batch of `url`: the batch is cancelled when no one else
// waits for it, otherwise only the owner's reference goes.
void Drop(const std::string& url, const lumora::Object* owner);
// Releases every reference of `owner`; the downloads go on for the others.
void ReleaseAll(const lumora::Object* owner);

}  // namespace DownloadInterest
