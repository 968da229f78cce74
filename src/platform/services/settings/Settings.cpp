/*
 * Keeps a table of typed, named values and checks each change before storing it. Register fills
 * entries_, the map that the other methods work on, with a spec and a current value per name. Text
 * from the command line and members of a JSON document both end in Set, which does the type, range
 * and choice checks, so new input paths should go through it too. The getters go through Find,
 * which logs a wrong name or type. Nothing here locks entries_, so changes must not overlap with
 * reads on other threads.
 */
#include "platform/services/settings/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/NumberRange.h"

namespace lumora {
namespace {

using S = SettingType;

// The built-in settings. Adding one is one line here; read it with Settings::Global().
std::vector<SettingSpec> BuiltInSettings() {
  // The defaults are spelled with their exact type because SettingValue is a variant: a bare int
  // can be ambiguous between its alternatives, and under the original C++17 rules a bare string
  // literal turns into a bool. Products are computed before they reach std::int64_t, so a large
  // one needs a wide first factor: 2 * 1024 * 1024 * 1024 is 2147483648, one more than a 32-bit
  // int holds, hence the 2LL. A default whose type does not match is logged and left out by the
  // constructor.
  return {
      // --- Sound ---
      {"AUDIO_MASTER_VOLUME", S::Float, 1.0,
       "0..1, the volume of every sound and the music (values outside are clamped)"},
      // --- Demo ---
      {"DEMO_PORT", S::Int, std::int64_t{47617},
       "port of the --demo content server; kept from run to run so the cached catalogue's "
       "addresses stay valid (0, or a busy port: any free port)"},
      {"DEMO_LIBRARY", S::String, std::string(),
       "sample library folder the --demo content server serves; empty: the build tree's, "
       "or the installed one"},
      // --- Library ---
      {"LIBRARY_DIR", S::String, std::string(),
       "library folder (made by lumora-library) the app plays in place with no server; empty: "
       "none, the addresses below apply"},
      // --- Language ---
      {"LOCALE_DIR", S::String, std::string(),
       "folder of the translations (<lang>/LC_MESSAGES/lumora.mo); empty: the installed "
       "ones, or the build tree's"},
      // --- Screen ---
      {"WINDOW_WIDTH", S::Int, std::int64_t{0},
       "width of the window, or of the screen in headless runs; 0: 1280 (headless 1920)"},
      {"WINDOW_HEIGHT", S::Int, std::int64_t{0},
       "height of the window, or of the screen in headless runs; 0: 720 (headless 1080)"},
      {"BACK_QUITS_AT_ONCE", S::Bool, false,
       "one back press at the top level quits; off: the first shows a warning and a second "
       "within two seconds quits"},
      {"PLAY_WHILE_HIDDEN", S::Int, std::int64_t{0},
       "1: the video and the music play on while the window is hidden or minimised; 0: they "
       "pause there, and screen time stops counting"},
      // --- Network ---
      {"HTTP_CONNECT_TIMEOUT", S::Float, 10.0, "seconds to establish an HTTP connection"},
      {"HTTP_STALL_TIMEOUT", S::Float, 20.0,
       "seconds an HTTP transfer may receive nothing before it fails"},
      {"HTTP_MAX_TEXT_BYTES", S::Int, std::int64_t{32 * 1024 * 1024},
       "largest text answer (catalogue, settings, promotion) in bytes; 0 no limit"},
      {"HTTP_MAX_IMAGE_BYTES", S::Int, std::int64_t{16 * 1024 * 1024},
       "largest picture download in bytes; 0 no limit"},
      {"HTTP_MAX_FILE_BYTES", S::Int, std::int64_t{2LL * 1024 * 1024 * 1024},
       "largest file download (videos, sounds) in bytes; 0 no limit"},
      {"HTTP_REQUEST_DEADLINE", S::Float, 60.0,
       "seconds a text or picture request may take in all before it fails; 0 none"},
      {"HTTP_DOWNLOAD_DEADLINE", S::Float, 3600.0,
       "seconds a file download may take in all before it fails; 0 none"},
      {"IMAGE_MAX_DIMENSION", S::Int, std::int64_t{4096},
       "widest and tallest picture, in pixels, that is decoded; larger ones are refused"},
      {"IMAGE_TEXTURE_BUDGET_MB", S::Int, std::int64_t{128},
       "megabytes of decoded pictures (and their textures) that remote images keep; the least "
       "recently drawn are let go first and come back from the cache when seen again"},
      {"CONNECTIVITY_TIMEOUT", S::Float, 3.0,
       "seconds the blocking connectivity check waits for response headers"},
      {"INTERNET_CHECK_URL", S::String, std::string("https://example.com/"),
       "address fetched by the connectivity check"},
      {"NETWORK_REACHABILITY",
       S::String,
       std::string("auto"),
       "network reachability: auto (ask the system), reachable or unreachable",
       {"auto", "reachable", "unreachable"}},
      // --- Downloads ---
      {"DOWNLOAD_RETRY_COUNT", S::Int, std::int64_t{5},
       "retries of a cached download after a transient failure without progress"},
      {"DOWNLOAD_RETRY_BACKOFF", S::Float, 1.0,
       "seconds before the first retry of a cached download; each later one waits twice as long"},
      {"DOWNLOAD_RETRY_BACKOFF_MAX", S::Float, 30.0,
       "the longest wait before a retry of a cached download"},
      // --- Remote services ---
      {"REMOTE_CONFIG_URL", S::String, std::string("https://services.lumora.example/config"),
       "address of the remote configuration document"},
      {"REMOTE_CONFIG_ENVIRONMENT_ID", S::String,
       std::string("5b0e2c1a-7f43-4d86-9a1e-c3d8f06b2e47"),
       "environment id sent with every remote configuration fetch"},
      {"PUSH_URL", S::String, std::string("https://services.lumora.example/push"),
       "base address of the push messaging service"},
      {"PUSH_POLL_INTERVAL", S::Float, 30.0, "seconds between two polls of a push topic (at least 3)"},
      {"PUSH_LINK_INTERVAL", S::Float, 60.0,
       "least seconds between two promotion links from push messages that are opened"},
      {"PUSH_SUBSCRIBE_ATTEMPTS", S::Int, std::int64_t{3},
       "attempts of a topic subscription before it faults"},
      {"ANALYTICS_URL", S::String, std::string(),
       "collector that analytics batches are posted to; empty keeps them local"},
      {"ANALYTICS_BATCH_SIZE", S::Int, std::int64_t{20},
       "analytics lines that make a batch worth posting at once"},
      {"ANALYTICS_FLUSH_INTERVAL", S::Float, 30.0,
       "seconds after which pending analytics lines are posted, or a failed post is retried"},
      {"AD_SERVER_URL", S::String, std::string("https://services.lumora.example/ads"),
       "base address that ad creatives are requested from"},
      {"AD_BANNER_REFRESH_INTERVAL", S::Float, 60.0,
       "seconds a visible banner shows before it loads a new creative; 0 never"},
      {"AD_APPLICATION_ID", S::String, std::string("lumora-kids-video"),
       "application id the ad layer identifies the app with"},
      {"CLOUD_DEPENDENCY_STATUS",
       S::String,
       std::string("auto"),
       "cloud services dependency check: auto (check the device) or a forced status",
       {"auto", "available", "missing", "permission-denied", "disabled"}},
      {"PLATFORM_SERVICES_STATUS",
       S::String,
       std::string("auto"),
       "platform services initialisation: auto, or fail to force a failure",
       {"auto", "fail"}},
      {"SIGN_IN_STATUS",
       S::String,
       std::string("auto"),
       "anonymous sign-in: auto, or fail to force a failure",
       {"auto", "fail"}},
      {"CONTENT_CONFIG_URL", S::String,
       std::string("https://services.lumora.example/content/MainConfig.json"),
       "address of the content-configuration endpoint (the main configuration file)"},
      // --- Remote settings: built-in values until a remote fetch replaces them ---
      {"VIDEO_JSON_URL", S::String, std::string("https://content.lumora.example/videoData.json"),
       "address of the video catalogue document"},
      {"PROMO_URL", S::String, std::string("https://content.lumora.example/promo/MoreAppData.json"),
       "address of the more-apps promotion document"},
      {"RATE_US_URL", S::String, std::string("https://store.lumora.example/apps/lumora-kids-video"),
       "this app's page in the app store, opened by the rate-us action"},
      {"PRIVACY_URL", S::String, std::string("https://www.lumora.example/privacy"),
       "the maker's privacy-policy page"},
      {"MORE_APPS_URL", S::String, std::string("https://store.lumora.example/developer/lumora"),
       "the maker's developer page in the app store"},
      {"INTERSTITIAL_AD_UNITS", S::String,
       std::string("lm-app-7310000000000001/4000000001$/7310001/lumora/interstitial$"
                   "lm-app-7310000000000001/4000000002$/7310001/lumora/interstitial-video$"
                   "lm-app-7310000000000001/4000000003"),
       "interstitial ad units in priority order, separated by '$'"},
      {"BANNER_AD_UNITS", S::String,
       std::string("lm-app-7310000000000001/5000000001$/7310001/lumora/banner$"
                   "lm-app-7310000000000001/5000000002$/7310001/lumora/adaptive-banner$"
                   "lm-app-7310000000000001/5000000003"),
       "banner ad units in priority order, separated by '$'"},
      // --- Parents' corner ---
      {"PARENT_GATE",
       S::String,
       std::string("task"),
       "what a grown-up does before a link leaves the app: task (answer a multiplication "
       "written in words) or hold (hold a button for two seconds)",
       {"task", "hold"}},
      {"PARENT_GATE_SEED", S::Int, std::int64_t{0},
       "seed of the parent gate's questions; 0: a new one each run (others repeat the same "
       "questions, for tests)"},
      // --- Media ---
      {"MEDIA_NETWORK_TIMEOUT", S::Float, 10.0, "seconds a video stream may stall before it fails"},
      {"MEDIA_MAX_VIDEO_WIDTH", S::Int, std::int64_t{3840},
       "widest video frame, in pixels, that is played (either way round); larger videos are "
       "refused as bad; 0 no limit"},
      {"MEDIA_MAX_VIDEO_HEIGHT", S::Int, std::int64_t{2160},
       "tallest video frame, in pixels, that is played (either way round); 0 no limit"},
      {"MEDIA_VIDEO_OUTPUT",
       S::String,
       std::string("frames"),
       "video drawing: frames (into the UI) or none (decode only)",
       {"frames", "none"}},
      {"MEDIA_AUDIO_OUTPUT",
       S::String,
       std::string("auto"),
       "video sound: auto (the app's audio device when it has one), device or none",
       {"auto", "device", "none"}},
      // --- System ---
      {"OPEN_URL_COMMAND", S::String, std::string("xdg-open"),
       "program (and arguments, split at spaces) that opens a URL; the URL is appended"},
  };
}

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when SettingType grows. The "?" is reached only by a value outside the enumeration.
const char* TypeName(SettingType type) {
  switch (type) {
    case S::String:
      return "string";
    case S::Int:
      return "int";
    case S::Float:
      return "float";
    case S::Bool:
      return "bool";
  }
  return "?";
}

// "an int", "a float": for messages.
std::string WithArticle(SettingType type) {
  return std::string(type == S::Int ? "an " : "a ") + TypeName(type);
}

// Tells whether a value may be given to a setting of this type. The one loose case is Float, which
// also takes an integer, so 30 works as well as 30.0. The reverse is refused: 3.0 does not fit an
// Int setting.
bool Matches(SettingType type, const SettingValue& value) {
  switch (type) {
    case S::String:
      return std::holds_alternative<std::string>(value);
    case S::Int:
      return std::holds_alternative<std::int64_t>(value);
    case S::Float:
      return std::holds_alternative<double>(value) || std::holds_alternative<std::int64_t>(value);
    case S::Bool:
      return std::holds_alternative<bool>(value);
  }
  return false;
}

// Turns an accepted integer into a double for Float settings, so that a stored Float value has a
// single form: 30 becomes 30.0. Call it after Matches, since a value of a wrong type passes
// through unchanged.
SettingValue Normalised(SettingType type, SettingValue value) {
  if (type == S::Float && std::holds_alternative<std::int64_t>(value))
    return static_cast<double>(std::get<std::int64_t>(value));
  return value;
}

// Text from the command line or a file may be any bytes: quoting never throws on invalid
// UTF-8, it replaces it.
std::string Quoted(std::string_view text) {
  // Dumping as a JSON string adds the quotes and escapes inner quotes and control characters, so a
  // text with a line break still gives a one-line message. The -1 asks for no indentation, and
  // false keeps valid non-ASCII letters readable.
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Formats a value for messages and for the help text. Strings are quoted, so an empty one shows as
// a pair of quotes rather than as nothing.
std::string ValueText(const SettingValue& value) {
  if (auto* s = std::get_if<std::string>(&value)) return Quoted(*s);
  if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  // Only double is left here, so std::get cannot throw. The stream's default format gives six
  // significant digits and drops trailing zeros: 3600.0 prints as 3600. That suits display, but it
  // is not an exact round trip.
  std::ostringstream out;
  out << std::get<double>(value);
  return out.str();
}

}  // namespace

Settings& Settings::Global() {
  // Built on the first call. C++ guarantees that the initialisation of a local static runs once
  // even when several threads arrive together, but that covers construction only, not later
  // changes.
  static Settings settings;
  return settings;
}

Settings::Settings() : Settings(BuiltInSettings()) {}

// A spec that Register refuses is logged and skipped, and the rest are still added. With two specs
// of the same name the first one stays. The loop takes them by non-const reference because each is
// moved into the registry.
Settings::Settings(std::vector<SettingSpec> specs) {
  for (auto& spec : specs) {
    if (Status s = Register(std::move(spec)); !s) Log::Error("settings: " + s.message());
  }
}

// Checks before it stores, so a refused spec leaves the registry as it was. The new setting starts
// with its default as the current value.
Status Settings::Register(SettingSpec spec) {
  if (spec.name.empty()) return Error{"a setting needs a name"};
  if (entries_.count(spec.name)) return Error{"setting " + spec.name + " is registered twice"};
  if (!Matches(spec.type, spec.defaultValue))
    return Error{"setting " + spec.name + ": default is not " + WithArticle(spec.type)};
  // The default is normalised along with the current value, so a Float setting declared with the
  // integer 3 holds 3.0 in both places, and ResetToDefaults can copy the default without
  // converting it.
  SettingValue value = Normalised(spec.type, spec.defaultValue);
  spec.defaultValue = value;
  // The name is copied out first because spec is moved in the same call that needs the key, and
  // the order in which arguments are evaluated is not fixed.
  std::string name = spec.name;
  entries_.emplace(std::move(name), Entry{std::move(spec), std::move(value)});
  return Success();
}

bool Settings::Has(std::string_view name) const {
  // The map compares with std::less<>, so a string_view is looked up directly, without building a
  // std::string.
  return entries_.find(name) != entries_.end();
}

// Gives nullopt for an unknown name and logs nothing, unlike Find, so callers can word the error
// themselves.
std::optional<SettingType> Settings::TypeOf(std::string_view name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second.spec.type;
}

// Shared lookup of the getters: returns the entry, or logs the reason and returns null, which the
// getters turn into a zero value. The pointer leads into a map node, which stays in place when
// other settings are registered.
const Settings::Entry* Settings::Find(std::string_view name, SettingType wanted) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    Log::Error("settings: no setting named " + std::string(name));
    return nullptr;
  }
  const SettingType type = it->second.spec.type;
  // Widening is allowed in one direction only: an Int setting may be read as Float, but a Float
  // setting read as Int is an error, as its fraction would be lost.
  if (type != wanted && !(wanted == S::Float && type == S::Int)) {
    Log::Error("settings: " + std::string(name) + " is " + WithArticle(type) + ", read as " +
               WithArticle(wanted));
    return nullptr;
  }
  return &it->second;
}

std::string Settings::GetString(std::string_view name) const {
  const Entry* e = Find(name, S::String);
  // Find has checked the type and Set keeps the stored alternative in step with it, so std::get
  // cannot meet another alternative here. GetInt and GetBool rest on the same rule.
  return e ? std::get<std::string>(e->value) : std::string();
}

std::int64_t Settings::GetInt(std::string_view name) const {
  const Entry* e = Find(name, S::Int);
  return e ? std::get<std::int64_t>(e->value) : 0;
}

double Settings::GetFloat(std::string_view name) const {
  const Entry* e = Find(name, S::Float);
  if (!e) return 0;
  // This branch serves Int settings read as floats, for example DEMO_PORT with 47617 gives
  // 47617.0. Float settings hold a double already, thanks to Normalised.
  if (auto* i = std::get_if<std::int64_t>(&e->value)) return static_cast<double>(*i);
  return std::get<double>(e->value);
}

bool Settings::GetBool(std::string_view name) const {
  const Entry* e = Find(name, S::Bool);
  return e ? std::get<bool>(e->value) : false;
}

// Every check comes before the single assignment at the end, so a refused value leaves the old one
// in place. The file, command-line and override paths all end here.
Status Settings::Set(std::string_view name, SettingValue value) {
  auto it = entries_.find(name);
  if (it == entries_.end())
    return Error{"unknown setting " + std::string(name) + " (see --help-settings)"};
  const SettingSpec& spec = it->second.spec;
  if (!Matches(spec.type, value)) {
    return Error{"setting " + spec.name + " expects " + WithArticle(spec.type) + ", got " +
                 ValueText(value)};
  }
  // Float settings are read as floats (volumes, intervals): one no float can hold is
  // refused here rather than turned into an infinity, or undefined behaviour, later.
  if (spec.type == S::Float) {
    // The value is not normalised yet, so it may still be an integer and both alternatives have to
    // be handled. For instance 1e39 is a valid double but lies beyond the largest float, about
    // 3.4e38.
    const double number = std::holds_alternative<double>(value)
                              ? std::get<double>(value)
                              : static_cast<double>(std::get<std::int64_t>(value));
    if (!ToRange<float>(number))
      return Error{"setting " + spec.name + " expects a float, got " + ValueText(value) +
                   ", which is out of range"};
  }
  if (!spec.choices.empty()) {
    // Choices belong on String settings only: the type check above then guarantees a string,
    // whereas std::get would throw for any other type. The comparison is exact, so "Auto" does not
    // match "auto".
    const std::string& text = std::get<std::string>(value);
    if (std::find(spec.choices.begin(), spec.choices.end(), text) == spec.choices.end()) {
      std::string allowed;
      // Joins the words for the message: the separator is left out while the list is still empty,
      // so task and hold give "task, hold".
      for (const auto& c : spec.choices)
        allowed += (allowed.empty() ? "" : ", ") + c;
      return Error{"setting " + spec.name + " expects one of " + allowed + ", got " + Quoted(text)};
    }
  }
  // Only the current value is replaced. The default in spec stays, which is what ResetToDefaults
  // relies on.
  it->second.value = Normalised(spec.type, std::move(value));
  return Success();
}

// Turns the text into a value of the setting's own type and hands it to Set, which still applies
// the range and choice checks. The type has to be known first, because the same text "1" means a
// string, a number or true depending on the setting.
Status Settings::SetFromText(std::string_view name, std::string_view text) {
  auto type = TypeOf(name);
  if (!type) return Error{"unknown setting " + std::string(name) + " (see --help-settings)"};
  // Built before parsing because the number and bool branches share it for text they cannot read.
  // Errors found later, such as a word that is not among the choices, carry the message from Set
  // instead.
  const std::string expects =
      "setting " + std::string(name) + " expects " + WithArticle(*type) + ", got " + Quoted(text);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  switch (*type) {
    case S::String:
      return Set(name, std::string(text));
    case S::Int: {
      std::int64_t v = 0;
      auto [p, ec] = std::from_chars(begin, end, v);
      // The whole text must be consumed. For "12px" the parse stops at the p, so p differs from
      // end and the text is refused. Leading spaces and a plus sign fail as well, and
      // 9223372036854775808, one past the largest value, comes back as an error code.
      if (text.empty() || ec != std::errc() || p != end) return Error{expects};
      return Set(name, v);
    }
    case S::Float: {
      double v = 0;
      auto [p, ec] = std::from_chars(begin, end, v);
      // std::from_chars also reads "inf" and "nan" as numbers, so finiteness is tested separately.
      // A number too big for a double, such as 1e999, is already reported through ec.
      if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v)) return Error{expects};
      return Set(name, v);
    }
    case S::Bool: {
      static const std::pair<const char*, bool> words[] = {
          {"true", true},   {"1", true},  {"yes", true}, {"on", true},
          {"false", false}, {"0", false}, {"no", false}, {"off", false}};
      // The words are compared exactly, in lower case: "on" is accepted while "On" falls through
      // to the error.
      for (auto [word, v] : words) {
        if (text == word) return Set(name, v);
      }
      return Error{expects};
    }
  }
  return Error{expects};
}

// Converts each JSON member to the matching variant alternative and leaves the check against the
// setting's type to Set. Strings are not parsed here: "5" in quotes is refused for an Int setting,
// and so is 5.0, while a plain 5 suits both Int and Float. When a member fails, those handled
// before it keep their new values.
Status Settings::ApplyJson(std::string_view jsonText, std::string_view origin) {
  // With exceptions turned off, a syntax error yields a discarded value, which has to be tested
  // before the document is used.
  nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Error{std::string(origin) + ": not valid JSON"};
  if (!doc.is_object()) return Error{std::string(origin) + ": expects a JSON object"};
  for (auto& [name, value] : doc.items()) {
    auto type = TypeOf(name);
    if (!type) {
      return Error{std::string(origin) + ": unknown setting " + name + " (see --help-settings)"};
    }
    SettingValue typed;
    if (value.is_string()) {
      typed = value.get<std::string>();
    } else if (value.is_boolean()) {
      // This test must stay ahead of the unsigned one below. Non-negative JSON integers are held
      // as unsigned 64-bit and also count as integers, so without the limit 9223372036854775808
      // would reach the int64 conversion and change its value.
      typed = value.get<bool>();
    } else if (value.is_number_unsigned() &&
               value.get<std::uint64_t>() >
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Error{std::string(origin) + ": setting " + name + " is out of range: " + value.dump()};
    } else if (value.is_number_integer()) {
      typed = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
      typed = value.get<double>();
    } else {
      // What is left is null, an array or an object. No setting has such a type, so the member is
      // refused whatever type the setting has.
      return Error{std::string(origin) + ": setting " + name + " expects " + WithArticle(*type) +
                   ", got " + value.dump()};
    }
    // Set knows nothing of where a value came from, so origin is put in front of its message here.
    if (Status s = Set(name, std::move(typed)); !s)
      return Error{std::string(origin) + ": " + s.message()};
  }
  return Success();
}

// Reads the whole file before parsing it. An empty file gives an empty text, which ApplyJson
// reports as invalid JSON, so a file without overrides still needs an empty object, {}.
Status Settings::ApplyFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read settings file " + path};
  std::ostringstream text;
  text << in.rdbuf();
  return ApplyJson(text.str(), "settings file " + path);
}

// The order decides who wins: each later Set replaces the earlier value, so overrides beat the
// file, and of two overrides for one name the last counts. It stops at the first failure, and what
// was applied up to then stays in force.
Status Settings::Configure(const std::string& settingsFile,
                           const std::vector<std::pair<std::string, std::string>>& overrides) {
  if (!settingsFile.empty()) {
    if (Status s = ApplyFile(settingsFile); !s) return s;
  }
  for (const auto& [name, text] : overrides) {
    if (Status s = SetFromText(name, text); !s) return Error{"--set " + s.message()};
  }
  return Success();
}

// Needs no checks, since Register has already matched and normalised each default. Settings added
// at run time are reset too and stay registered.
void Settings::ResetToDefaults() {
  for (auto& [name, entry] : entries_)
    entry.value = entry.spec.defaultValue;
}

// The sorted output comes from the order of the map. It prints the defaults and not the current
// values, so the text does not depend on what has been configured.
std::string Settings::HelpText() const {
  std::ostringstream out;
  for (const auto& [name, entry] : entries_) {
    out << name << " (" << TypeName(entry.spec.type)
        << ") default: " << ValueText(entry.spec.defaultValue) << "  " << entry.spec.help << "\n";
  }
  return out.str();
}

// Returns copies in name order, not in the order of registration. Changing them has no effect on
// the registry.
std::vector<SettingSpec> Settings::Specs() const {
  std::vector<SettingSpec> specs;
  for (const auto& [name, entry] : entries_)
    specs.push_back(entry.spec);
  return specs;
}

ScopedSettingOverride::ScopedSettingOverride(std::string name, SettingValue value,
                                             Settings& settings)
    : settings_(settings), name_(std::move(name)) {
  // The type picks the getter, because reading through the wrong one would log an error and save a
  // zero value. For an unknown name old_ stays empty, and the destructor then leaves the registry
  // alone.
  auto type = settings_.TypeOf(name_);
  if (!type) {
    Log::Error("settings: no setting named " + name_);
    return;
  }
  switch (*type) {
    case S::String:
      old_ = settings_.GetString(name_);
      break;
    case S::Int:
      old_ = settings_.GetInt(name_);
      break;
    case S::Float:
      // A Float setting gives back a double here, the same form in which it is stored, so saving
      // and restoring loses nothing.
      old_ = settings_.GetFloat(name_);
      break;
    case S::Bool:
      old_ = settings_.GetBool(name_);
      break;
  }
  // The old value is saved before this call, as Set replaces it. If Set refuses the new value, the
  // setting is unchanged and the destructor merely writes the same value back.
  if (Status s = settings_.Set(name_, std::move(value)); !s) Log::Error("settings: " + s.message());
}

ScopedSettingOverride::~ScopedSettingOverride() {
  // Nested overrides of one setting must end in reverse order, or an older value would be put back
  // over a newer one. The registry is held by reference and has to outlive this object. A
  // destructor cannot return the Status, so it is dropped.
  if (old_) (void)settings_.Set(name_, std::move(*old_));
}

}  // namespace lumora
