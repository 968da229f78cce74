/*
 * Finds the font files, keeps fonts open per style and size, and renders text to white RGBA
 * images. Rasterize and LineHeight both get their font from Font, which starts SDL_ttf on demand,
 * asks FindFontFile for a path and caches the opened font. When no font can be had, Rasterize
 * gives an empty image and LineHeight the pixel size. Opened fonts belong to the library, so
 * callers must not close them.
 */
#include "platform/render/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace lumora::render {
namespace {

constexpr const char* kFamily = "Comic Neue";
constexpr const char* kPackageDir = "/usr/share/fonts/opentype/comic-neue";

const char* StyleFileName(FontStyle style) {
  switch (style) {
    case FontStyle::Bold:
      return "ComicNeue-Bold.otf";
    case FontStyle::Italic:
      return "ComicNeue-Italic.otf";
    case FontStyle::BoldItalic:
      return "ComicNeue-BoldItalic.otf";
    case FontStyle::Normal:
      break;
  }
  return "ComicNeue-Regular.otf";
}

const char* StyleName(FontStyle style) {
  switch (style) {
    case FontStyle::Bold:
      return "Bold";
    case FontStyle::Italic:
      return "Italic";
    case FontStyle::BoldItalic:
      return "Bold Italic";
    case FontStyle::Normal:
      break;
  }
  return "Regular";
}

// Asks fontconfig for the family; only an exact family match counts, since fontconfig
// otherwise answers with whatever default font it has.
bool gFontconfigStarted = false;

// Gives the path of the installed font, or an empty string when fontconfig cannot start or answers
// with another family.
std::string FontconfigLookup(FontStyle style) {
  if (!FcInit()) return {};
  gFontconfigStarted = true;
  std::string result;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(StyleName(style)));
  // fontconfig expects both substitutions before a match: they apply the configuration's rules and
  // fill in unset fields.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &res);
  if (match) {
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(family), kFamily) == 0) {
      // The strings belong to `match`, so the path is copied before the pattern is destroyed.
      result = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}

}  // namespace

FontLibrary& FontLibrary::Shared() {
  static FontLibrary library;
  return library;
}

FontLibrary::~FontLibrary() {
  // Fontconfig's configuration lives until it is released; release it with the library.
  if (gFontconfigStarted) FcFini();
  // Fonts are closed only while SDL_ttf is still up; at process exit it may not be.
  if (!started_ || !TTF_WasInit()) return;
  for (auto& [key, font] : fonts_)
    TTF_CloseFont(font);
}

void FontLibrary::SetFontDirectory(std::string directory) {
  directory_ = std::move(directory);
}

void FontLibrary::SetFontFile(FontStyle style, std::string path) {
  // Fonts already open keep the file they came from; the new path counts for sizes opened later.
  files_[style] = std::move(path);
}

// Sources in order: the file set for the style, the set directory, fontconfig, the package
// directory. The first two are final: if one is set but its file is missing, the result is an
// error and no later source is tried. The error_code overloads report a failed file check without
// throwing.
Result<std::string> FontLibrary::FindFontFile(FontStyle style) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (auto it = files_.find(style); it != files_.end()) {
    if (fs::is_regular_file(it->second, ec)) return it->second;
    return Error{"font file not found: " + it->second};
  }
  if (!directory_.empty()) {
    std::string path = (fs::path(directory_) / StyleFileName(style)).string();
    if (fs::is_regular_file(path, ec)) return path;
    return Error{"font file not found: " + path};
  }
  std::string found = FontconfigLookup(style);
  if (!found.empty() && fs::is_regular_file(found, ec)) return found;
  std::string packaged = (fs::path(kPackageDir) / StyleFileName(style)).string();
  if (fs::is_regular_file(packaged, ec)) return packaged;
  return Error{std::string("no ") + kFamily + " " + StyleName(style) + " font installed"};
}

// A failed start leaves started_ false, so the next call tries again.
bool FontLibrary::EnsureStarted() {
  if (started_) return true;
  if (TTF_Init() != 0) {
    Log::Error(std::string("cannot start the font engine: ") + TTF_GetError());
    return false;
  }
  started_ = true;
  return true;
}

TTF_Font* FontLibrary::Font(int pixelSize, FontStyle style) {
  if (pixelSize <= 0 || !EnsureStarted()) return nullptr;
  auto key = std::make_pair(style, pixelSize);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  auto file = FindFontFile(style);
  TTF_Font* font = file ? TTF_OpenFont(file->c_str(), pixelSize) : nullptr;
  if (!font) {
    // Failures are not cached, so each call searches again; the flag limits the log to one line
    // per style, whatever the size.
    if (!reportedMissing_[style]) {
      Log::Error(file ? "cannot open font " + *file + ": " + TTF_GetError() : file.message());
      reportedMissing_[style] = true;
    }
    return nullptr;
  }
  fonts_[key] = font;
  return font;
}

int FontLibrary::LineHeight(int pixelSize, FontStyle style) {
  TTF_Font* font = Font(pixelSize, style);
  return font ? TTF_FontLineSkip(font) : pixelSize;
}

Image FontLibrary::Rasterize(const std::string& text, int pixelSize, FontStyle style, int wrapWidth,
                             TextAlign align) {
  if (text.empty()) return {};
  TTF_Font* font = Font(pixelSize, style);
  if (!font) return {};
  // Alignment is state of the cached font, which callers share, so it is set on each call;
  // otherwise the previous caller's choice would stick.
  TTF_SetFontWrappedAlign(font, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                            : TTF_WRAPPED_ALIGN_LEFT);
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* rendered = wrapWidth > 0
                              ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, wrapWidth)
                              : TTF_RenderUTF8_Blended(font, text.c_str(), white);
  if (!rendered) return {};
  // RGBA32 means bytes in R, G, B, A order on any machine, so rows can be copied into the image
  // unchanged.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) return {};
  Image image(rgba->w, rgba->h);
  for (int y = 0; y < rgba->h; ++y) {
    // Copied row by row because a surface's pitch can exceed width * 4 through padding.
    std::memcpy(image.At(0, y), static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  }
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace lumora::render
