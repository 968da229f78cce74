/*
 * Keeps the open overlays in a vector whose last entry is the topmost, and lets Back run that
 * entry's close action. Owners are held weakly, so the queries drop the entries of destroyed
 * owners before they answer. BackLayer ties a component's enabled state to its membership.
 */
#include "ui/LayerStack.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

LayerStack& LayerStack::Shared() {
  static LayerStack stack;
  return stack;
}

// Const because the const queries call it, which is why entries_ is mutable.
void LayerStack::Prune() const {
  std::erase_if(entries_, [](const Entry& e) { return !e.owner; });
}

void LayerStack::Join(lumora::Object* owner, std::string name, Close close) {
  if (!owner) return;
  for (Entry& e : entries_) {
    if (e.owner.Get() != owner) continue;
    e.name = std::move(name);
    e.close = std::move(close);
    return;
  }
  entries_.push_back({lumora::Ref<lumora::Object>(owner), std::move(name), std::move(close)});
}

void LayerStack::Leave(const lumora::Object* owner) {
  std::erase_if(entries_, [owner](const Entry& e) { return !e.owner || e.owner.Get() == owner; });
}

bool LayerStack::IsOpen(const lumora::Object* owner) const {
  Prune();
  return std::any_of(entries_.begin(), entries_.end(),
                     [owner](const Entry& e) { return e.owner.Get() == owner; });
}

bool LayerStack::Empty() const {
  Prune();
  return entries_.empty();
}

std::vector<std::string> LayerStack::Names() const {
  Prune();
  std::vector<std::string> out;
  for (const Entry& e : entries_)
    out.push_back(e.name);
  return out;
}

bool LayerStack::Back() {
  Prune();
  if (entries_.empty()) return false;
  // A copy: the close action may join or leave, which changes the list.
  const Entry top = entries_.back();
  lumora::Log::Info("back closes the layer '" + top.name + "'");
  // The result is true even if the layer chooses to stay open, so the press counts as used.
  if (top.close) top.close();
  return true;
}

// --- BackLayer ---

void BackLayer::OnEnabled() {
  // A weak handle, so the stored action does nothing once the component is gone.
  lumora::Ref<BackLayer> self(this);
  LayerStack::Shared().Join(this, name_, [self] {
    if (!self) return;
    LayerStack::Shared().Leave(self.Get());
    if (self->close_) self->close_();
  });
}

void BackLayer::OnDisabled() {
  // Harmless after Back has already removed the entry, as Leave then finds nothing of this owner.
  LayerStack::Shared().Leave(this);
}

void BackLayer::DumpFields(nlohmann::json& node) const {
  node["layer"] = name_;
  node["layerOpen"] = LayerStack::Shared().IsOpen(this);
}
