// PartialDownload: the files a resumable download keeps beside its target while it is not
// complete. ".<name>.partial" holds a prefix of the body; ".<name>.partial.meta" says
// which copy of the server's file that prefix belongs to (a strong ETag or Last-Modified,
// and the full length). A prefix without its description cannot be resumed safely, so the
// two live and go together.
//
// Thread: any; the functions touch only the paths they are given. Errors: reads give
// absent, writes return a Status naming the path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Result.h"

namespace lumora::http {

struct PartialValidator {
  std::string etag;          // strong only, with its quotes; empty when none
  std::string lastModified;  // the header's text; empty when none
  std::uint64_t length = 0;  // the whole body's length

  // What If-Range carries: the ETag, else the date.
  const std::string& IfRange() const { return etag.empty() ? lastModified : etag; }
  bool Usable() const { return length > 0 && (!etag.empty() || !lastModified.empty()); }
};

std::string PartialPathOf(const std::string& target);
std::string PartialMetaPathOf(const std::string& target);

std::optional<PartialValidator> ReadPartialValidator(const std::string& target);
Status WritePartialValidator(const std::string& target, const PartialValidator& validator);
// Removes both files of the target's partial download.
void RemovePartial(const std::string& target);
// Removes partial files of `dir` that lack their description, and descriptions without
// their file: what a download killed between the two writes leaves.
void RemoveOrphanedPartials(const std::string& dir);

}  // namespace lumora::http
