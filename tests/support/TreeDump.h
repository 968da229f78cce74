// Reading a tree dump (`--dump-tree`, the script's `dump`) in end-to-end tests: a node by
// its path of names from a root down, and whether it shows.
#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace lumora::test {

inline nlohmann::json ReadDump(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

// The node at `path` ("ParentCanvas/ParentGate/Card"), the first match at each level; null
// when there is none.
inline const nlohmann::json* DumpNodeAt(const nlohmann::json& dump, const std::string& path) {
  if (!dump.is_object() || !dump.contains("roots")) return nullptr;
  const nlohmann::json* level = &dump["roots"];
  const nlohmann::json* node = nullptr;
  std::stringstream parts(path);
  for (std::string name; std::getline(parts, name, '/');) {
    if (!level || !level->is_array()) return nullptr;
    node = nullptr;
    for (const auto& child : *level) {
      if (child.value("name", "") == name) {
        node = &child;
        break;
      }
    }
    if (!node) return nullptr;
    level = node->contains("children") ? &(*node)["children"] : nullptr;
  }
  return node;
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
