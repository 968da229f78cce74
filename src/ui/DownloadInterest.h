// DownloadInterest: an owner's interest in the file cache's download batches, released
// without silencing the other owners of a shared batch. The file cache's own
// RemoveReference drops every handler of a batch the owner referenced, and CancelDownload
// fails the batch for everyone; an image that scrolls away, or an item that is disabled,
// must leave a picture or video that another owner still waits for alone. The handlers an
// owner gave stay in a shared batch, so they hold a Ref and check it before they act.
// Main thread only.
#pragma once

#include <string>

#include "platform/runtime/Object.h"

namespace DownloadInterest {

// True when an owner other than `owner` holds a reference to the running batch of `url`.
bool IsShared(const std::string& url, const lumora::Object* owner);
// Drops `owner`'s interest in the batch of `url`: the batch is cancelled when no one else
// waits for it, otherwise only the owner's reference goes.
void Drop(const std::string& url, const lumora::Object* owner);
// Releases every reference of `owner`; batches that others share keep their handlers.
void ReleaseAll(const lumora::Object* owner);

}  // namespace DownloadInterest
