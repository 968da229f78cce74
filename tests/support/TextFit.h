// Whether the texts of a tree dump fit their boxes: each text is set in its font at the
// dump's pixel size and its box's wrap width, as the renderer draws it, and compared with
// the box the dump gives. A text wider than its box is cut at the sides; more lines than
// the box is tall spill over. Main thread (the font library's).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace lumora::test {

// Rounding of glyph edges and of the dump's pixels; a text this close to its box reads whole.
inline constexpr float kTextFitSlack = 2;

// One line per text that does not fit, naming its path, its words and by how much. Nodes
// inactive in the hierarchy are read too (a screen not open now is laid out all the same)
// unless `shownOnly`.
std::vector<std::string> TextFitFaults(const nlohmann::json& dump, bool shownOnly = false);

}  // namespace lumora::test
