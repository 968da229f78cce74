/*
 * Parses numbers strictly, draws random values, rounds, empties directories and turns CSV text
 * into JSON. The integer readers share ParseInteger, which reports failure as an empty optional,
 * and each caller picks its own fallback: 0, a given value, or leaving the number out. The CSV
 * path builds JSON text by hand, with AsJsonNumber choosing between number and string for each
 * field, and then has the JSON library parse the whole, so malformed output is rejected instead of
 * returned.
 */
#include "common/Utilities.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/core/Log.h"

namespace Utilities {
namespace {

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

template <typename Int>
std::optional<Int> ParseInteger(std::string_view text) {
  text = Trim(text);
  // std::from_chars accepts a minus sign but no plus, so the plus is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Int value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects partly numeric text: "12a" stops at the 'a' and fails instead of giving
  // 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

float RandomIn(float low, float high) {
  if (high < low) std::swap(low, high);
  // The distribution excludes its upper end, so that end is moved one float up to make `high`
  // itself reachable; the min below cuts off any result above it.
  std::uniform_real_distribution<float> pick(low, std::nextafter(high, high + 1));
  return std::min(pick(EnumeratorExtensions::RandomGenerator()), high);
}

// A CSV field as a JSON number, or empty when it is not a number.
std::optional<std::string> AsJsonNumber(std::string_view field) {
  std::string_view text = Trim(field);
  if (text.empty()) return std::nullopt;
  std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // std::from_chars also reads "inf" and "nan", which JSON has no numbers for, so these fields
  // fall through to strings.
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  // Kept as written when JSON reads it; otherwise ("05", "+1", ".5") its plain value.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_discarded() && parsed.is_number()) return std::string(text);
  return nlohmann::json(value).dump();
}

}  // namespace

float GetRandomNumberAround(float value, float up, float down) {
  // With value 10, up 4 and down 2, upper falls in [10, 14] and lower in [8, 10]; the last draw
  // lies between the two, so results gather around 10.
  float upper = RandomIn(value, value + up);
  float lower = RandomIn(value - down, value);
  return RandomIn(lower, upper);
}

int ToInt(std::string_view text) {
  return ParseInteger<int>(text).value_or(0);
}

std::uint32_t TryParseConvinience(std::string_view text, std::uint32_t fail) {
  return ParseInteger<std::uint32_t>(text).value_or(fail);
}

std::vector<int> GetIntFromString(std::string_view text) {
  std::vector<int> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i])))
      ++i;
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      ++i;
    // No digit was found before the end of the text, as after the 'b' in "12b".
    if (start == i) break;
    if (auto value = ParseInteger<int>(text.substr(start, i - start))) out.push_back(*value);
  }
  return out;
}

double RoundTo(double value, int digits) {
  if (!std::isfinite(value) || digits < 0 || digits > 15) return value;
  // RoundTo(0.125, 2) scales to 12.5, which goes to the even 12 and comes back as 0.12.
  const double scale = std::pow(10.0, digits);
  // The default rounding mode sends ties to the even neighbour.
  double rounded = std::nearbyint(value * scale);
  return rounded / scale;
}

lumora::Status Empty(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    return lumora::Error{"'" + directory + "' is not a directory"};
  }
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    fs::remove_all(entry.path(), error);
    if (error)
      return lumora::Error{"cannot delete '" + entry.path().string() + "': " + error.message()};
  }
  // A directory that cannot be opened yields an end iterator, so the loop body is skipped and the
  // error surfaces here.
  if (error) return lumora::Error{"cannot list '" + directory + "': " + error.message()};
  return lumora::Success();
}

std::string GetFileName(std::string_view url) {
  if (url.empty()) return {};
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  std::string_view rest = url.substr(scheme + 3);
  auto pathStart = rest.find('/');
  std::string_view path = pathStart == std::string_view::npos ? "" : rest.substr(pathStart);
  // The query and fragment go first, since they may hold slashes or dots of their own:
  // "/a/b.tar.gz?x=1/2" becomes "/a/b.tar.gz", then "b.tar.gz", then "b".
  path = path.substr(0, path.find_first_of("?#"));
  auto slash = path.rfind('/');
  std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(segment.substr(0, segment.find('.')));
}

std::optional<std::string> GetJsonFromCSV(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::vector<std::string_view> lines;
  std::string_view all = *text;
  while (!all.empty()) {
    auto newline = all.find('\n');
    std::string_view line = all.substr(0, newline);
    // Dropping the '\r' accepts Windows line ends, and a line holding nothing else then counts as
    // blank and is skipped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    all = newline == std::string_view::npos ? std::string_view() : all.substr(newline + 1);
  }
  auto split = [](std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
      auto comma = line.find(',');
      // Empty fields are kept, so that later fields stay under their headers: "a,,b" gives three.
      fields.push_back(line.substr(0, comma));
      if (comma == std::string_view::npos) break;
      line = line.substr(comma + 1);
    }
    return fields;
  };
  std::string out = "[";
  if (!lines.empty()) {
    auto headers = split(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
      auto fields = split(lines[i]);
      // A short row leaves out its last keys, and fields beyond the headers are dropped.
      size_t n = std::min(headers.size(), fields.size());
      std::string object = "{";
      for (size_t f = 0; f < n; ++f) {
        if (f > 0) object += ',';
        object += " \"" + std::string(headers[f]) + "\": ";
        if (auto number = AsJsonNumber(fields[f])) {
          object += *number;
        } else {
          object += "\"" + std::string(fields[f]) + "\"";
        }
      }
      object += "}";
      out += (i > 1 ? ",\n" : "\n") + object;
    }
  }
  out += "\n]";
  auto parsed = nlohmann::json::parse(out, nullptr, false);
  if (parsed.is_discarded()) {
    lumora::Log::Error("GetJsonFromCSV: the CSV text does not form valid JSON");
    return std::nullopt;
  }
  // Objects in nlohmann::json sort their keys, so the output order can differ from the header
  // line. Text with no data rows gives an empty array.
  return parsed.dump(2);
}

}  // namespace Utilities
