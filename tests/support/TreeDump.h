// Reading a tree dump (`--dump-tree`, the script's `dump`) in end-to-end tests: a node by
// its path of names from a root down, and whether it shows.
#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumora::test {

inline nlohmann::json ReadDump(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

// The node at `path` ("ParentCanvas/ParentGate/Card"): below each root of that name in
// turn, the last match at each level (a node made again after one being destroyed comes
// later); null when there is none.
inline const nlohmann::json* DumpNodeAt(const nlohmann::json& dump, const std::string& path) {
  if (!dump.is_object() || !dump.contains("roots")) return nullptr;
  std::vector<std::string> names;
  std::stringstream parts(path);
  for (std::string name; std::getline(parts, name, '/');)
    names.push_back(name);
  if (names.empty()) return nullptr;
  for (const auto& root : dump["roots"]) {
    if (root.value("name", "") != names[0]) continue;
    const nlohmann::json* node = &root;
    for (size_t i = 1; node && i < names.size(); ++i) {
      const nlohmann::json* next = nullptr;
      if (node->contains("children")) {
        for (const auto& child : (*node)["children"]) {
          if (child.value("name", "") == names[i]) next = &child;
        }
      }
      node = next;
    }
    if (node) return node;
  }
  return nullptr;
}

inline bool DumpShows(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* node = DumpNodeAt(dump, path);
  return node && node->value("activeInHierarchy", false);
}

inline std::string DumpText(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* node = DumpNodeAt(dump, path);
  return node ? node->value("text", "") : "";
}

}  // namespace lumora::test
