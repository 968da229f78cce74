// LayerStack: what is open over the scene, in the order it opened. Every overlay (the video
// grid, popups, sheets, pages, the parent gate, dialogs, the video panel) joins when it
// opens and leaves when it closes; the back key closes the topmost layer only, and the
// scene's top-level rule (HardwareInputManager::OnBack) runs only when the stack is empty.
//
// Main thread only. An entry holds a weak handle to its owner, so an overlay destroyed
// without leaving (a scene change) drops out by itself. Closing is the overlay's own act:
// Back() calls the top entry's close action, and the overlay leaves when it has closed (an
// overlay that chooses to stay open, such as a dialog offline, stays on top).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

class LayerStack {
 public:
  using Close = std::function<void()>;

  static LayerStack& Shared();

  // Puts `owner` on top; an owner already open keeps its place (a panel shown again while
  // something opened above it stays below that).
  void Join(lumora::Object* owner, std::string name, Close close);
  void Leave(const lumora::Object* owner);
  bool IsOpen(const lumora::Object* owner) const;
  bool Empty() const;
  // The open layers' names, the bottom one first.
  std::vector<std::string> Names() const;
  // Closes the topmost layer; false when none is open.
  bool Back();
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    lumora::Ref<lumora::Object> owner;
    std::string name;
    Close close;
  };
  void Prune() const;

  mutable std::vector<Entry> entries_;
};

// An overlay that is open while its node is active: it joins the stack when enabled and
// leaves when disabled. Back leaves at once and then runs the close action, so a close that
// animates is not asked twice.
class BackLayer : public lumora::Component {
 public:
  BackLayer(std::string name, LayerStack::Close close)
      : name_(std::move(name)), close_(std::move(close)) {}

  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  std::string name_;
  LayerStack::Close close_;
};
