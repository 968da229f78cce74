/*
 * Records draw calls as commands and, in EndFrame, compares them with the previous frame to decide
 * whether to repaint nothing, some areas or everything. Repainting replays the recorded commands
 * through the backend's virtual methods, with the clip narrowed to each damaged area. The same
 * class owns the texture cache and the per-frame counters, which FinishFrameStats hands over and
 * resets once the frame is done.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace lumora::render {
namespace {

std::atomic<std::uint64_t> gNextTextureSerial{1};

// Past this share of the screen one whole repaint is cheaper than several partial ones.
constexpr float kWholeRepaintShare = 0.6f;

}  // namespace

Texture::Texture(int width, int height, bool opaque)
    : width_(width),
      height_(height),
      serial_(gNextTextureSerial.fetch_add(1)),
      opaque_(opaque) {}

std::shared_ptr<Texture> TextureCache::Find(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // A lookup counts as use and puts off the sweep in EndFrame.
  it->second.lastUsedFrame = frame_;
  return it->second.texture;
}

void TextureCache::Put(const std::string& key, std::shared_ptr<Texture> texture, bool transient) {
  entries_[key] = Entry{std::move(texture), transient, frame_};
}

size_t TextureCache::PurgeUnused() {
  size_t dropped = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // A count of one means the cache holds the only reference. Textures in commands recorded for
    // the current frame are held there too, so they survive a purge in mid-frame.
    if (it->second.texture.use_count() <= 1) {
      it = entries_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

void TextureCache::EndFrame() {
  ++frame_;
  if (frame_ % 30 != 0) return;  // a sweep every half second is plenty
  for (auto it = entries_.begin(); it != entries_.end();) {
    const Entry& e = it->second;
    // A transient texture last used at frame 10 passes the limit at frame 131, but goes at the
    // next sweep, frame 150, if nobody holds it by then.
    if (e.transient && e.texture.use_count() <= 1 && frame_ - e.lastUsedFrame > kTransientFrames) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::DrawNineSlice(Texture& texture, const Border& border, const RectF& src,
                             const RectF& dst, Color tint) {
  if (!border.Any()) {
    DrawTexture(texture, src, dst, tint);
    return;
  }
  // Corners shrink together when the target is smaller than the two borders.
  float sx = std::min(1.f, dst.width / std::max(1.f, border.left + border.right));
  float sy = std::min(1.f, dst.height / std::max(1.f, border.top + border.bottom));
  float l = border.left * sx, r = border.right * sx, t = border.top * sy, b = border.bottom * sy;
  // Columns and rows of the source (top-left origin) and destination (bottom-left origin).
  float srcX[4] = {src.x, src.x + border.left, src.XMax() - border.right, src.XMax()};
  float srcY[4] = {src.y, src.y + border.top, src.YMax() - border.bottom, src.YMax()};
  // Slice edges on whole pixels, shared by neighbours, so no seam opens between them.
  auto px = [](float v) { return std::round(v); };
  float dstX[4] = {px(dst.x), px(dst.x + l), px(dst.XMax() - r), px(dst.XMax())};
  // Runs downwards from the top edge because source rows start at the top while screen y points
  // up. With y = 100, height 50 and borders of 10 it holds 150, 140, 110, 100, so row 0 draws the
  // strip from 140 to 150.
  float dstY[4] = {px(dst.YMax()), px(dst.YMax() - t), px(dst.y + b), px(dst.y)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      RectF s{srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]};
      RectF d{dstX[col], dstY[row + 1], dstX[col + 1] - dstX[col], dstY[row] - dstY[row + 1]};
      // Slices vanish when a border is zero or the target is too small for a middle.
      if (s.width <= 0 || s.height <= 0 || d.width <= 0 || d.height <= 0) continue;
      DrawTexture(texture, s, d, tint);
    }
  }
}

void Renderer::PushClip(const RectF& screenRect) {
  // The intersection is stored, so the top entry alone is the whole effective clip and PopClip
  // restores the outer one by dropping it.
  RectF clip = clips_.empty() ? screenRect : clips_.back().Intersect(screenRect);
  clips_.push_back(clip);
}

void Renderer::PopClip() {
  if (clips_.empty()) return;
  clips_.pop_back();
}

// --- Recording and repainting ---

void Renderer::BeginFrame(Color clear) {
  current_.Clear();
  clips_.clear();
  clear_ = clear;
}

void Renderer::FillRect(const RectF& dst, Color color) {
  // Invisible draws are neither recorded nor counted in drawCalls.
  if (dst.Empty() || color.a <= 0) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::Fill;
  c.dst = dst;
  c.tint = color;
  c.opaque = color.a >= 1;
  c.clip = CurrentClip();
  current_.Add(std::move(c));
  ++stats_.drawCalls;
}

void Renderer::DrawTexture(Texture& texture, const RectF& src, const RectF& dst, Color tint) {
  if (dst.Empty() || tint.a <= 0) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::Copy;
  c.src = src;
  c.dst = dst;
  c.tint = tint;
  c.clip = CurrentClip();
  // Serial and version are kept as values, so a command still identifies its texture and contents
  // after the pointer is released; refilling a streaming texture changes the version.
  c.textureSerial = texture.Serial();
  c.textureVersion = texture.Version();
  c.opaque = texture.Opaque() && tint.a >= 1;
  // Held only to be drawn at the end of the frame; without pixels nothing is drawn.
  if (HasPixels()) c.texture = texture.shared_from_this();
  current_.Add(std::move(c));
  ++stats_.drawCalls;
}

void Renderer::EndFrame() {
  const Vec2 size = OutputSize();
  const RectF screen{0, 0, size.x, size.y};
  // The first frame is drawn whole because invalidated_ starts out true. A new size or clear
  // colour affects the entire background, so no command comparison is needed.
  const bool whole = invalidated_ || size != previousSize_ || !(clear_ == previousClear_);
  std::vector<RectF> damage;
  if (!whole) damage = current_.DamageSince(previous_, screen);
  const bool changed = whole || !damage.empty();
  if (changed) {
    // At 1920 x 1080 the limit is 1,244,160 pixels; damage of that size or more repaints the whole
    // frame. Backends that don't keep their pixels take the whole path too.
    const bool partial =
        !whole && KeepsPixels() && DamageArea(damage) < kWholeRepaintShare * size.x * size.y;
    // Without pixels (headless) there is nothing to repaint; the frame still counts.
    if (partial && HasPixels()) {
      Repaint(damage);
      Present(&damage);
    } else if (HasPixels()) {
      RepaintWhole();
      Present(nullptr);
    }
    stats_.repaintedArea = partial ? DamageArea(damage) : size.x * size.y;
    ++totalPresents_;
  }
  stats_.presented = changed;
  // Must come before FinishFrameStats, whose cache sweep counts references: commands still holding
  // textures would make them look used.
  if (HasPixels()) current_.Release();
  // The finished frame becomes the one the next EndFrame compares against, and the one LastFrame
  // returns.
  previous_.Swap(current_);
  current_.Clear();
  previousClear_ = clear_;
  previousSize_ = size;
  invalidated_ = false;
  FinishFrameStats();
}

void Renderer::RepaintWhole() {
  // The clip is lifted first so that the clear reaches the entire target.
  SetClip(std::nullopt);
  ClearArea(nullptr, clear_);
  for (const DrawCommand& c : current_.Commands())
    Replay(c, std::nullopt);
  SetClip(std::nullopt);
}

void Renderer::Repaint(const std::vector<RectF>& damage) {
  for (const RectF& area : damage) {
    // Each area is cleared and rebuilt from the commands touching it, in recorded order, so
    // blending comes out as in a full repaint. A command spanning two areas is replayed for both,
    // clipped to each.
    SetClip(area);
    ClearArea(&area, clear_);
    for (const DrawCommand& c : current_.Commands()) {
      if (c.Bounds().Overlaps(area)) Replay(c, area);
    }
  }
  SetClip(std::nullopt);
}

void Renderer::SetClip(const std::optional<RectF>& clip) {
  // Skips backend calls that would change nothing. An empty appliedClip_ also means "no clip", so
  // clipApplied_ makes sure the very first call gets through.
  if (clipApplied_ && appliedClip_ == clip) return;
  ApplyClip(clip);
  appliedClip_ = clip;
  clipApplied_ = true;
}

void Renderer::Replay(const DrawCommand& c, const std::optional<RectF>& within) {
  std::optional<RectF> clip = c.clip;
  if (within) clip = clip ? clip->Intersect(*within) : *within;
  SetClip(clip);
  if (c.kind == DrawCommand::Kind::Fill) {
    Fill(c.dst, c.tint);
  } else if (c.texture) {
    Copy(*c.texture, c.src, c.dst, c.tint);
  }
}

std::optional<RectF> Renderer::CurrentClip() const {
  if (clips_.empty()) return std::nullopt;
  return clips_.back();
}

Status Renderer::Screenshot(const std::string& path) {
  auto pixels = ReadPixels();
  if (!pixels) return pixels.error();
  return SavePng(*pixels, path);
}

std::shared_ptr<Texture> Renderer::TextureFor(const std::string& key,
                                              const std::function<Image()>& make, bool transient) {
  if (auto found = textures_.Find(key)) return found;
  Image image = make();
  // An empty result is not cached, so make() runs again at the next request for this key.
  if (image.Empty()) return nullptr;
  auto texture = CreateTexture(image);
  if (!texture) return nullptr;
  ++stats_.texturesCreated;
  ++totalCreated_;
  textures_.Put(key, texture, transient);
  return texture;
}

std::shared_ptr<Texture> Renderer::TextureFor(const std::string& key, const Image& image) {
  // A cached key wins: the image passed in is then ignored, even if its pixels differ. Entries
  // made here are not transient, so the sweep in EndFrame leaves them alone.
  if (auto found = textures_.Find(key)) return found;
  if (image.Empty()) return nullptr;
  auto texture = CreateTexture(image);
  if (!texture) return nullptr;
  ++stats_.texturesCreated;
  ++totalCreated_;
  textures_.Put(key, texture, false);
  return texture;
}

// Larger than any video frame the player hands out.
constexpr int kMaxStreamingSide = 16384;

std::shared_ptr<Texture> Renderer::CreateStreamingTexture(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxStreamingSide || height > kMaxStreamingSide) {
    return nullptr;
  }
  auto texture = MakeStreamingTexture(width, height);
  if (!texture) return nullptr;
  ++stats_.texturesCreated;
  ++totalCreated_;
  return texture;
}

Status Renderer::UpdateStreaming(Texture& texture, const Bgr0Pixels& pixels) {
  // The stride may exceed the row's own bytes but not fall short: a 1280-pixel row needs at least
  // 5120.
  if (!pixels.data || pixels.width != texture.Width() || pixels.height != texture.Height() ||
      pixels.stride < pixels.width * 4) {
    return Error{"video pixels do not fit the texture"};
  }
  if (Status s = Upload(texture, pixels); !s) return s;
  // Raised only after a successful upload, so a failed one does not mark the texture as changed.
  ++texture.version_;
  ++stats_.textureUploads;
  ++totalUploads_;
  return Success();
}

void Renderer::FinishFrameStats() {
  lastStats_ = stats_;
  // Counting for the next frame starts here, not in BeginFrame, so textures created or refilled
  // between frames count towards the frame that follows.
  stats_ = {};
  // Drops clips left pushed, so they can't carry over into the next frame.
  clips_.clear();
  textures_.EndFrame();
}

}  // namespace lumora::render
