#include "cache/CacheUrl.h"

#include "cache/UrlForm.h"
#include "platform/services/files/FileSystem.h"

CacheUrl CacheUrl::Of(std::string_view url) {
  CacheUrl entry;
  auto normalised = NormalizedAbsoluteUrl(url);
  if (!normalised) return entry;
  entry.normalised = std::move(*normalised);
  // Kind, extension and data location read the URL as given, as the content configuration
  // does when it looks for the same data file.
  entry.kind = UrlFileType(url);
  entry.id = Utilities::GenerateUniqueId(entry.normalised);
  const std::string folder = lumora::files::Join(Utilities::SavePath(), FileTypeName(entry.kind));
  // NOTE: only the name is decoded (its extension already is); decoding the whole path
  // would also rewrite a '%' in the app data directory itself. The name comes from a digest
  // and a known extension, and anything else is reduced to one safe file name.
  entry.path = lumora::files::Join(
      folder, lumora::files::SafeFileName(entry.id + "." + UrlExtension(url)));
  if (entry.kind == EFileType::Data) entry.data = CachedDataFileOf(url);
  return entry;
}
