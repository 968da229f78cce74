/*
 * Picks a library folder for a run without a server and rewrites the options so that the app reads
 * its catalogue from there. ChooseLibrary settles on the folder, looking at the settings through a
 * throwaway object, and returns an empty string when the run uses none. StartLibrary then checks
 * that folder and writes its catalogue, with file addresses, into the data folder; only after that
 * does it change the options, the cache and the settings. Both must run before the settings are
 * configured, because the catalogue address travels as a setting override.
 */
#include "app/Library.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/Demo.h"
#include "app/Services.h"
#include "cache/CacheUrl.h"
#include "catalogue/VideoCollection.h"
#include "contentserver/SampleLibrary.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCatalogueFile = "videoData.json";
// The sample library's addresses start with this; the content server fills in its own.
constexpr std::string_view kBasePlaceholder = "{{BASE_URL}}";

// Addresses that reach a server; a library run asks none of them unless told to.
constexpr std::string_view kServiceAddresses[] = {
    setting::kRemoteConfigUrl, setting::kPushUrl,         setting::kAdServerUrl,
    setting::kPromoUrl,        setting::kInternetCheckUrl, setting::kAnalyticsUrl,
    "CONTENT_CONFIG_URL"};

// An empty name is refused first, since joining it would test for a catalogue in the working
// directory. Errors such as an unreadable folder count as no library.
bool HoldsLibrary(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(fs::path(dir) / kCatalogueFile, ec);
}

// The settings as the start-up will see them, for the one that picks the folder.
std::string ConfiguredLibraryDir(const Options& options) {
  // A separate object keeps this early look from changing the global settings, which StartServices
  // configures later from the same sources.
  Settings scratch;
  const auto dirs = files::ResolveAppDirectories(options.dataDir, options.configDir);
  for (const std::string& file : DefaultSettingsFiles(kSystemSettingsDir, dirs.config))
    (void)scratch.ApplyFile(file);
  // A bad file or value stops the start later, with its own message.
  (void)scratch.Configure(options.settingsFile, options.settingOverrides);
  return scratch.GetString("LIBRARY_DIR");
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  // The search resumes after the inserted text, so a replacement that contained the searched text
  // could not loop forever.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::string DefaultUserLibrary() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return (fs::path(home) / "Videos" / "Lumora").string();
}

std::string FileUrl(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  // Unsigned, because std::isalnum is undefined for negative values and a negative byte would
  // index before kHex.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      // High four bits first, then the low four: a space, 0x20, becomes %20.
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

Result<std::string> ChooseLibrary(const Options& options) {
  if (!options.libraryDir.empty()) return options.libraryDir;
  const std::string configured = ConfiguredLibraryDir(options);
  // Without --my-library an empty result is a normal answer, not an error, and main then prepares
  // no library.
  if (!options.myLibrary) return configured;
  if (!configured.empty()) return configured;
  if (const std::string own = DefaultUserLibrary(); HoldsLibrary(own)) return own;
  auto places = FindDemoPlaces(CurrentDemoLookup(options));
  if (!places) return Error{places.message()};
  if (places->use == DemoLibraryUse::MadeWhenMissing) {
    if (auto made = EnsureSampleLibrary(places->library); !made) return Error{made.message()};
  }
  std::fprintf(stderr, "lumora: no library in %s yet (make one with lumora-library FOLDER); "
               "showing the sample library\n", DefaultUserLibrary().c_str());
  return places->library;
}

Status StartLibrary(Options& options, const std::string& folder, Settings& settings) {
  std::error_code ec;
  // Gives an absolute path free of symlinks, which the file addresses need, and fails when the
  // folder does not exist.
  const fs::path dir = fs::canonical(folder, ec);
  if (ec || !HoldsLibrary(dir.string())) {
    return Error{"library: " + folder + " holds no library (no " + kCatalogueFile +
                 "); make one with lumora-library SOURCE " + folder};
  }
  auto text = files::ReadFile((dir / kCatalogueFile).string());
  if (!text) return Error{"library: " + text.message()};
  const std::string base = FileUrl(dir.string());
  ReplaceAll(*text, kBasePlaceholder, base);
  // Parsed to reject a broken catalogue before the app's copy is overwritten, and to count the
  // groups for the message; what gets written is the text itself.
  auto parsed = VideoCollection::Parse(*text);
  if (!parsed) return Error{"library: " + (dir / kCatalogueFile).string() + ": " + parsed.message()};

  const auto dirs = files::ResolveAppDirectories(options.dataDir, options.configDir);
  const std::string dataDir =
      options.dataDir.empty() ? files::Join(dirs.data, "library") : dirs.data;
  if (Status made = files::CreateDirectories(dataDir); !made) return Error{"library: " + made.message()};
  // Written at every start, so the app always shows the folder as it is now.
  if (Status written = files::WriteFileAtomic(files::Join(dataDir, kCatalogueFile), *text); !written)
    return Error{"library: " + written.message()};
  options.dataDir = dataDir;

  CacheUrl::SetLibraryFolder(dir.string());
  // These are blanked in the registry rather than through overrides, so a settings file or --set
  // applied later can still fill them in.
  for (std::string_view name : kServiceAddresses) {
    if (settings.Has(name)) (void)settings.Set(name, std::string());
  }
  // Relative addresses resolve against it; in front, so that only --set can change it.
  options.settingOverrides.insert(options.settingOverrides.begin(),
                                  {std::string(setting::kVideoJsonUrl), base + "/" + kCatalogueFile});
  std::fprintf(stderr, "library: %s (%zu groups), no server\n", dir.c_str(),
               parsed->Rhymes ? parsed->Rhymes->size() : size_t{0});
  return Success();
}

}  // namespace lumora
