/*
 * Names, writes, reads and clears the two hidden files that keep an unfinished download beside its
 * target. The description is a small text of five lines: a header, the ETag, the date, the length
 * and an end mark. WritePartialValidator publishes it through an atomic writer, and
 * ReadPartialValidator accepts it only if those lines parse, so a cut or foreign file reads as
 * absent. RemoveOrphanedPartials turns file names back into targets and drops halves that have no
 * usable partner.
 */
#include "platform/services/http/PartialDownload.h"

#include <unistd.h>

#include <charconv>
#include <sstream>

#include "platform/services/files/FileSystem.h"

namespace lumora::http {
namespace {

constexpr std::string_view kPartial = ".partial";
constexpr std::string_view kMeta = ".partial.meta";
constexpr std::string_view kMetaHeader = "lumora-partial 1";
constexpr std::string_view kMetaEnd = "end";

// The dot goes before the last path component, not before the whole path: "/a/b.zip" with
// ".partial" gives "/a/.b.zip.partial", and a bare "b.zip" gives ".b.zip.partial".
// RemoveOrphanedPartials undoes this form, so change both together.
std::string Sibling(const std::string& target, std::string_view suffix) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + base + std::string(suffix);
}

}  // namespace

std::string PartialPathOf(const std::string& target) {
  return Sibling(target, kPartial);
}

std::string PartialMetaPathOf(const std::string& target) {
  return Sibling(target, kMeta);
}

std::optional<PartialValidator> ReadPartialValidator(const std::string& target) {
  auto text = files::ReadFile(PartialMetaPathOf(target));
  if (!text || text->size() > 4096) return std::nullopt;
  std::istringstream lines(*text);
  std::string header, etag, lastModified, length, last;
  if (!std::getline(lines, header) || header != kMetaHeader) return std::nullopt;
  // An absent ETag or date is still an empty line, so the fields keep their places.
  if (!std::getline(lines, etag) || !std::getline(lines, lastModified) ||
      !std::getline(lines, length) || !std::getline(lines, last) || last != kMetaEnd) {
    return std::nullopt;
  }
  PartialValidator validator{etag, lastModified, 0};
  auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), validator.length);
  // The whole line must be a number: "12x" stops early, an empty line has no digits, and a value
  // beyond 64 bits reports an error.
  if (ec != std::errc() || end != length.data() + length.size()) return std::nullopt;
  if (!validator.Usable()) return std::nullopt;
  return validator;
}

Status WritePartialValidator(const std::string& target, const PartialValidator& validator) {
  // The format is split by lines, so a break inside a value would shift the fields after it.
  for (const std::string* text : {&validator.etag, &validator.lastModified}) {
    if (text->find_first_of("\r\n") != std::string::npos)
      return Error{"cannot describe " + target + ": a validator with a line break"};
  }
  const std::string text = std::string(kMetaHeader) + "\n" + validator.etag + "\n" +
                           validator.lastModified + "\n" + std::to_string(validator.length) +
                           "\n" + std::string(kMetaEnd) + "\n";
  // NOTE: renamed into place but not synced: the description only lets a later run resume,
  // and one lost to a power cut (absent, or cut short and so without its last line) costs
  // no more than a download from the start.
  auto writer = files::AtomicFileWriter::Open(PartialMetaPathOf(target));
  if (!writer) return writer.error();
  if (Status s = writer->Append(text.data(), text.size()); !s) return s;
  return writer->Publish();
}

// Results of unlink are ignored, so a file that is already gone does no harm.
void RemovePartial(const std::string& target) {
  ::unlink(PartialPathOf(target).c_str());
  ::unlink(PartialMetaPathOf(target).c_str());
}

void RemoveOrphanedPartials(const std::string& dir) {
  auto names = files::ListDirectory(dir);
  if (!names) return;
  for (const std::string& name : *names) {
    if (name.size() <= 1 || name[0] != '.') continue;
    std::string target;
    bool isMeta = false;
    if (name.ends_with(kMeta)) {
      target = name.substr(1, name.size() - 1 - kMeta.size());
      isMeta = true;
    } else if (name.ends_with(kPartial)) {
      target = name.substr(1, name.size() - 1 - kPartial.size());
    } else {
      continue;
    }
    const std::string targetPath = files::Join(dir, target);
    // A description needs only its file to exist here. If it is unreadable, the entry of the
    // partial file fails its own test and removes both.
    const bool paired = isMeta ? files::Exists(PartialPathOf(targetPath))
                               : ReadPartialValidator(targetPath).has_value();
    if (!paired) RemovePartial(targetPath);
  }
}

}  // namespace lumora::http
