#include "cache/CacheUrl.h"

#include <filesystem>

#include "cache/UrlForm.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/UrlEncoding.h"

namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

}  // namespace

void CacheUrl::SetLibraryFolder(std::string folder) {
  Folder() = std::filesystem::path(folder).lexically_normal().string();
  while (Folder().size() > 1 && Folder().back() == '/') Folder().pop_back();
}

const std::string& CacheUrl::LibraryFolder() {
  return Folder();
}

std::string CacheUrl::LibraryPath(std::string_view pathOrUrl) {
  if (Folder().empty()) return {};
  constexpr std::string_view kScheme = "file://";
  std::string path = pathOrUrl.substr(0, kScheme.size()) == kScheme
                         ? lumora::http::PercentDecode(pathOrUrl.substr(kScheme.size()))
                         : std::string(pathOrUrl);
  // Lexical: ".." cannot lead out of the folder.
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  const auto relative = normal.lexically_relative(Folder());
  if (!normal.is_absolute() || relative.empty() || *relative.begin() == ".." ||
      relative == ".")
    return {};
  return normal.string();
}

CacheUrl CacheUrl::Of(std::string_view url) {
  CacheUrl entry;
  auto normalised = NormalizedAbsoluteUrl(url);
  if (!normalised) return entry;
  entry.normalised = std::move(*normalised);
  // Kind, extension and data location read the URL as given, as the content configuration
  // does when it looks for the same data file.
  entry.kind = UrlFileType(url);
  entry.id = Utilities::GenerateUniqueId(entry.normalised);
  if (entry.normalised.rfind("file://", 0) == 0) {
    if (std::string local = LibraryPath(entry.normalised); !local.empty()) {
      entry.path = std::move(local);
      entry.local = true;
      return entry;
    }
  }
  const std::string folder = lumora::files::Join(Utilities::SavePath(), FileTypeName(entry.kind));
  // NOTE: only the name is decoded (its extension already is); decoding the whole path
  // would also rewrite a '%' in the app data directory itself. The name comes from a digest
  // and a known extension, and anything else is reduced to one safe file name.
  entry.path =
      lumora::files::Join(folder, lumora::files::SafeFileName(entry.id + "." + UrlExtension(url)));
  if (entry.kind == EFileType::Data) entry.data = CachedDataFileOf(url);
  return entry;
}
