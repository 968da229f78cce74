// FontLibrary: the app's TrueType/OpenType fonts (Comic Neue) through SDL2_ttf. Font files
// are found through fontconfig, then in the Debian package's folder, unless a folder or file
// is set explicitly. Fonts are opened once per (style, size) and kept for the run.
//
// Thread: main only. Lifecycle: Shared() lives until exit; TTF is started on first use.
// Errors: Rasterize returns an empty Image and logs once per missing style.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

#include "platform/core/Result.h"
#include "platform/render/Image.h"

namespace lumora::render {

enum class FontStyle { Normal, Bold, Italic, BoldItalic };
enum class TextAlign { Left, Center, Right };

class FontLibrary {
 public:
  static FontLibrary& Shared();
  ~FontLibrary();

  // A folder holding ComicNeue-Regular.otf and its siblings; overrides the lookup.
  void SetFontDirectory(std::string directory);
  // The file for one style; overrides both the folder and the lookup.
  void SetFontFile(FontStyle style, std::string path);

  Result<std::string> FindFontFile(FontStyle style);
  // Null when no font file for the style can be opened.
  TTF_Font* Font(int pixelSize, FontStyle style);

  // White text on a transparent background; lines longer than `wrapWidth` pixels are wrapped
  // at word boundaries (0 = no wrapping), wrapped lines aligned as asked. Empty text or a
  // missing font gives an empty image.
  Image Rasterize(const std::string& text, int pixelSize, FontStyle style, int wrapWidth = 0,
                  TextAlign align = TextAlign::Left);
  // The height of one line of text of that size, in pixels.
  int LineHeight(int pixelSize, FontStyle style);

 private:
  FontLibrary() = default;
  bool EnsureStarted();

  bool started_ = false;
  std::string directory_;
  std::map<FontStyle, std::string> files_;
  std::map<std::pair<FontStyle, int>, TTF_Font*> fonts_;
  std::map<FontStyle, bool> reportedMissing_;
};

}  // namespace lumora::render
