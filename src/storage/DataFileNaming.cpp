/*
 * Works out from a URL alone where its cached data file belongs. UrlLastSegment does the parsing,
 * the extension and kind are derived from its result, and CachedDataFileOf combines them into a
 * location.
 */
#include "storage/DataFileNaming.h"

#include <cctype>

#include "platform/core/Url.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/UrlEncoding.h"

std::optional<std::string> UrlLastSegment(std::string_view url) {
  const size_t scheme = lumora::url::SchemeLength(url);
  if (scheme == 0) return std::nullopt;
  std::string_view rest = url.substr(scheme + 1);
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    const size_t pathStart = rest.find('/', 2);
    // A URL with a host but no path gives an empty segment, so the dots of the host are not taken
    // for an extension.
    rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  }
  const size_t slash = rest.rfind('/');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

std::string UrlExtension(std::string_view url) {
  auto segment = UrlLastSegment(url);
  if (!segment) return {};
  const size_t first = segment->find('.');
  if (first == std::string::npos) return {};
  const size_t second = segment->find('.', first + 1);
  // For "a.b.json" this is "b", not "json".
  return lumora::http::PercentDecode(std::string_view(*segment).substr(
      first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
}

EFileType UrlFileType(std::string_view url) {
  auto segment = UrlLastSegment(url);
  if (!segment || segment->find('.') == std::string::npos) return EFileType::Invalid;
  return FileTypeOfExtension(UrlExtension(url));
}

std::string UrlKindName(std::string_view url) {
  return std::string(FileTypeName(UrlFileType(url)));
}

std::optional<DataFileLocation> CachedDataFileOf(std::string_view url) {
  auto segment = UrlLastSegment(url);
  if (!segment) return std::nullopt;
  const std::string extension = UrlExtension(url);
  // Decoding can bring in characters the raw segment could not hold: "%2F" becomes '/', which
  // would point the file name into another folder.
  for (unsigned char c : extension) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
  }
  return DataFileLocation{Utilities::GenerateUniqueId(*segment),
                          lumora::files::Join(Utilities::SavePath(), UrlKindName(url)),
                          "." + extension};
}
