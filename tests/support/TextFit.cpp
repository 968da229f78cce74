/*
 * Finds text too big for its box by rasterizing each string of a tree dump again with the node's
 * font settings and comparing the image with the node's rect. TextFitFaults() starts at the roots
 * and Check() recurses, appending to one shared list, so a text too wide and too high adds two
 * messages.
 */
#include "support/TextFit.h"

#include <algorithm>
#include <cmath>

#include "platform/render/FontLibrary.h"

namespace lumora::test {
namespace {

void Check(const nlohmann::json& node, const std::string& parent, bool shownOnly,
           std::vector<std::string>& faults) {
  // This skips the whole subtree, without reading the children's own flags.
  if (shownOnly && !node.value("activeInHierarchy", false)) return;
  const std::string path =
      parent.empty() ? node.value("name", "") : parent + "/" + node.value("name", "");
  const std::string text = node.value("text", "");
  if (!text.empty() && node.contains("rect") && node.contains("font")) {
    const auto& rect = node["rect"];
    const float width = rect[2].get<float>();
    const float height = rect[3].get<float>();
    const auto& font = node["font"];
    const bool wrap = font.value("wrap", true);
    // A width of 80.7 wraps at 80; a width below 1 wraps at 1, since 0 is what unwrapped text
    // passes.
    const int wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(width))) : 0;
    const render::Image image = render::FontLibrary::Shared().Rasterize(
        text, font.value("pixels", 1), static_cast<render::FontStyle>(font.value("style", 0)),
        wrapWidth);
    if (image.width > width + kTextFitSlack) {
      faults.push_back("\"" + text + "\" is cut at the sides of " + path + " (" +
                       std::to_string(image.width) + " wide in " + std::to_string(width) + ")");
    }
    if (image.height > height + kTextFitSlack) {
      faults.push_back("\"" + text + "\" spills out of " + path + " (" +
                       std::to_string(image.height) + " high in " + std::to_string(height) + ")");
    }
  }
  for (const auto& child : node.value("children", nlohmann::json::array()))
    Check(child, path, shownOnly, faults);
}

}  // namespace

std::vector<std::string> TextFitFaults(const nlohmann::json& dump, bool shownOnly) {
  std::vector<std::string> faults;
  for (const auto& root : dump.value("roots", nlohmann::json::array()))
    Check(root, "", shownOnly, faults);
  return faults;
}

}  // namespace lumora::test
