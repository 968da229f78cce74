/*
 * Grants or withholds a guarded action: Run acts at once while passed_ holds and otherwise asks
 * the gate, and End withdraws the grant and moves term_ on.
 */
#include "parents/ParentPass.h"

#include <utility>

#include "parents/ParentGateView.h"
#include "platform/core/Log.h"

namespace scenes {

void ParentPass::Run(std::function<void()> action) {
  if (!action) return;
  if (passed_) {
    action();
    return;
  }
  ParentGateView* view = gate.Get();
  if (!view) {
    lumora::Log::Error("ParentPass: no parent gate to ask");
    return;
  }
  // Asked in term 2, an answer that comes after one End finds term 3 and does nothing; a hidden
  // node drops it too.
  view->Ask([self = lumora::Ref<ParentPass>(this), term = term_, action = std::move(action)] {
    if (!self || self->term_ != term || !self->GetNode()->ActiveInHierarchy()) return;
    self->passed_ = true;
    action();
  });
}

std::function<void()> ParentPass::Guard(std::function<void()> action) {
  return [self = lumora::Ref<ParentPass>(this), action = std::move(action)] {
    if (self) self->Run(action);
  };
}

void ParentPass::End() {
  passed_ = false;
  ++term_;
}

}  // namespace scenes
