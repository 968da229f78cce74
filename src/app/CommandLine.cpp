/*
 * Turns the argument list into Options by looking up each argument in one table of flags, which
 * also produces the help text, so a new option needs only a new table entry. The parser settles
 * where a value comes from and whether one is allowed; the entry's apply function then checks and
 * stores it. Parsing stops at the first problem and returns an error instead of partly filled
 * options. Flags such as --help are only recorded here, and acting on them is left to the caller.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

namespace lumora {
namespace {

enum class Arg { None, Required };

// The valueName appears both in the help and in the error for a missing value; it is empty for
// flags that take none.
struct Flag {
  const char* name;
  Arg arg;
  const char* valueName;
  const char* help;
  // Stores the value; returns an error message, or empty on success.
  std::function<std::string(Options&, const std::string&)> apply;
};

std::string ParseSeconds(const std::string& text, std::optional<double>& out) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "2.5" passes while "5s" and "" fail. The isfinite test is
  // needed because from_chars also accepts "inf" and "nan". The output is left untouched on
  // failure.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
    return "expects a number of seconds >= 0, got '" + text + "'";
  }
  out = value;
  return {};
}

const std::vector<Flag>& Flags() {
  // Built once and kept for the whole run, so ParseCommandLine can hold a pointer to an entry. The
  // order here is the order in the help.
  static const std::vector<Flag> flags = {
      {"--help", Arg::None, "", "show this help and exit",
       [](Options& o, const std::string&) {
         o.help = true;
         // Spelled out as std::string because a lambda without a declared return type cannot
         // deduce one from an empty brace list.
         return std::string();
       }},
      {"--version", Arg::None, "", "print the version and exit",
       [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
       }},
      {"--help-settings", Arg::None, "", "list the deployment settings with their defaults",
       [](Options& o, const std::string&) {
         o.helpSettings = true;
         return std::string();
       }},
      {"--data-dir", Arg::Required, "DIR", "where the app data (cache, save file) lives",
       [](Options& o, const std::string& v) {
         o.dataDir = v;
         return std::string();
       }},
      {"--config-dir", Arg::Required, "DIR", "where the preference store and config files live",
       [](Options& o, const std::string& v) {
         o.configDir = v;
         return std::string();
       }},
      {"--settings", Arg::Required, "FILE", "JSON object of setting overrides",
       [](Options& o, const std::string& v) {
         o.settingsFile = v;
         return std::string();
       }},
      {"--set", Arg::Required, "NAME=VALUE", "override one setting (wins over --settings)",
       [](Options& o, const std::string& v) {
         auto eq = v.find('=');
         // A missing '=' or an empty name is refused, but an empty value is fine: "A=" stores "A"
         // with "". Only the first '=' splits, so "URL=a=b" gives "URL" and "a=b". Repeated
         // overrides are all kept, in the order given.
         if (eq == std::string::npos || eq == 0) return "expects NAME=VALUE, got '" + v + "'";
         o.settingOverrides.emplace_back(v.substr(0, eq), v.substr(eq + 1));
         return std::string();
       }},
      {"--log-file", Arg::Required, "FILE", "also write log lines to FILE",
       [](Options& o, const std::string& v) {
         o.logFile = v;
         return std::string();
       }},
      {"--headless", Arg::None, "", "no window and no audio device (null renderer)",
       [](Options& o, const std::string&) {
         o.headless = true;
         return std::string();
       }},
      {"--virtual-clock", Arg::None, "", "run frames back to back on the virtual clock",
       [](Options& o, const std::string&) {
         o.virtualClock = true;
         return std::string();
       }},
      {"--run-for", Arg::Required, "SECONDS", "quit cleanly after SECONDS of app time",
       [](Options& o, const std::string& v) { return ParseSeconds(v, o.runForSeconds); }},
      {"--script", Arg::Required, "FILE", "play timed input from FILE",
       [](Options& o, const std::string& v) {
         o.scriptFile = v;
         return std::string();
       }},
      {"--dump-tree", Arg::Required, "FILE", "write the scene graph as JSON to FILE at exit",
       [](Options& o, const std::string& v) {
         o.dumpTreeFile = v;
         return std::string();
       }},
      {"--write-icon", Arg::Required, "FILE", "write the app's icon (a 256 x 256 PNG) to FILE and exit",
       [](Options& o, const std::string& v) {
         o.iconFile = v;
         return std::string();
       }},
      {"--demo", Arg::None, "", "serve the sample library on loopback and point the app at it",
       [](Options& o, const std::string&) {
         o.demo = true;
         return std::string();
       }},
      {"--library", Arg::Required, "DIR", "play the library in DIR, read in place with no server",
       [](Options& o, const std::string& v) {
         // Reached with "--library=" or an empty argument, which both count as a given value for
         // the parser.
         if (v.empty()) return std::string("expects a folder");
         o.libraryDir = v;
         return std::string();
       }},
      {"--my-library", Arg::None, "",
       "play LIBRARY_DIR, else ~/Videos/Lumora, else the sample library (no server)",
       [](Options& o, const std::string&) {
         o.myLibrary = true;
         return std::string();
       }},
  };
  return flags;
}

}  // namespace

Result<Options> ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits at the first '=' only, so "--set=A=1" becomes "--set" with the value "A=1". An
    // argument without the leading dashes stays whole and ends as an unknown option, since there
    // are no positional arguments.
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const Flag* flag = nullptr;
    for (const Flag& f : Flags()) {
      // Names must match in full; abbreviations are not recognised.
      if (name == f.name) flag = &f;
    }
    if (!flag) return Error{"unknown option '" + args[i] + "' (see --help)"};

    std::string value;
    if (flag->arg == Arg::Required) {
      // The inline form wins even when its value is empty, so "--log-file=" does not take the next
      // argument.
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // Moves the index on so that the loop does not read the value as an option. The next
        // argument is taken as it stands: "--run-for -1" hands "-1" to ParseSeconds, which rejects
        // it.
        value = args[++i];
      } else {
        return Error{"option " + name + " needs a value " + flag->valueName};
      }
    } else if (inlineValue) {
      return Error{"option " + name + " takes no value"};
    }
    // Flags without a value get an empty string here. Repeating a flag that stores a single value
    // overwrites the earlier one.
    if (std::string problem = flag->apply(options, value); !problem.empty()) {
      return Error{"option " + name + " " + problem};
    }
  }
  return options;
}

std::string CommandLineHelp() {
  std::ostringstream out;
  out << "usage: lumora [OPTIONS]\n\nOptions:\n";
  for (const Flag& f : Flags()) {
    std::string left = std::string(f.name) + (f.arg == Arg::Required ? " " : "") + f.valueName;
    // Pads the left part to 24 columns: "--data-dir DIR" has 14 characters and gets 10 spaces. The
    // size test keeps the unsigned subtraction from wrapping when the left part is longer; one
    // space then separates it from the help.
    out << "  " << left << std::string(left.size() < 24 ? 24 - left.size() : 1, ' ') << f.help
        << "\n";
  }
  return out.str();
}

}  // namespace lumora
