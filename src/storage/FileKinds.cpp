/*
 * Answers each question about file kinds by a linear search of kFileKinds, so a new row there is
 * picked up by all the lookups here.
 */
#include "storage/FileKinds.h"

#include <string>

namespace {

const FileKind* KindOf(EFileType type) {
  for (const FileKind& kind : kFileKinds)
    if (kind.type == type) return &kind;
  // Invalid has no row in the table and ends here.
  return nullptr;
}

std::string JoinedExtensions(const FileKind& kind) {
  std::string joined;
  for (std::string_view extension : kind.extensions) {
    if (extension.empty()) continue;
    // The separator goes in only between entries: "avi" and "mp4" give ".avi|.mp4", and "mp3"
    // alone gives ".mp3".
    if (!joined.empty()) joined += '|';
    joined += '.';
    joined += extension;
  }
  return joined;
}

}  // namespace

EFileType FileTypeOfExtension(std::string_view extension) {
  // Without this test an empty extension would equal the unused second place of the Audio row and
  // be reported as Audio.
  if (extension.empty()) return EFileType::Invalid;
  for (const FileKind& kind : kFileKinds) {
    for (std::string_view known : kind.extensions)
      if (known == extension) return kind.type;
  }
  return EFileType::Invalid;
}

std::string_view FileTypeName(EFileType type) {
  const FileKind* kind = KindOf(type);
  return kind ? kind->name : "Invalid";
}

std::string_view FileTypeExtensions(EFileType type) {
  // Built once from the table, in the table's order; the views stay valid for the process.
  static const std::array<std::string, kFileKinds.size()> joined = [] {
    std::array<std::string, kFileKinds.size()> all;
    for (size_t i = 0; i < kFileKinds.size(); ++i)
      all[i] = JoinedExtensions(kFileKinds[i]);
    return all;
  }();
  // The joined texts share the table's indexes, so the row's position finds its text.
  for (size_t i = 0; i < kFileKinds.size(); ++i)
    if (kFileKinds[i].type == type) return joined[i];
  return ".";
}
