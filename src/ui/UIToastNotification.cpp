/*
 * Shows one line of text on a shared panel and takes it down after a delay. TemplateSingleton
 * supplies the instance, OnCreated finds the text component and sets the sorting order, and
 * TriggerToast replaces the previous message along with its timer. KillToast hides the panel and
 * clears the text, whether called directly or by that timer.
 */
#include "ui/UIToastNotification.h"

#include <cstdio>

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "ui/TemplateSingleton.h"
#include "ui/UiTemplates.h"

using lumora::Engine;
using lumora::Node;
namespace ui = lumora::ui;

namespace {

using Shared = TemplateSingleton<UIToastNotification>;

std::string SecondsText(float seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", seconds);
  return buffer;
}

}  // namespace

UIToastNotification::UIToastNotification() {
  isActiveOnStart = false;
}

Node* UIToastNotification::Container() {
  return Shared::Container("ToastContainer");
}

UIToastNotification* UIToastNotification::Instance() {
  return Shared::Instance("Toast", "ToastContainer");
}

void UIToastNotification::OnCreated() {
  if (Node* n = GetNode()->Find("Strip/ToastText")) ToastText_ = n->GetComponent<ui::Text>();
  if (Shared::IsDuplicate()) GetNode()->Destroy();
  if (ui::Canvas* canvas = GetCanvas()) canvas->SetSortingOrder(CriticalLayerSortingOrder);
  UIPanel::OnCreated();
}

void UIToastNotification::OnAppQuit() {
  Shared::Forget();
}

void UIToastNotification::TriggerToast(const std::string& text, float time) {
  lumora::Log::Error("TriggerToast called******* " + SecondsText(time));
  DeactivatePanel(false);
  if (ToastText_) {
    ToastText_->SetText("");
    ToastText_->SetText(text);
  }
  ActivatePanel(false);
  // Drops the hide still pending from an earlier toast, which would cut this one short. It
  // precedes the early return, so a toast with time 0 is not hidden by an old timer either.
  CancelAllCalls();
  if (time <= 0) return;
  // The Ref yields null once the toast is destroyed, so a late callback does nothing.
  lumora::Ref<UIToastNotification> self = this;
  CallAfter("KillToast", time, [self] {
    if (UIToastNotification* toast = self.Get()) toast->KillToast();
  });
}

void UIToastNotification::KillToast() {
  DeactivatePanel(false);
  if (ToastText_) ToastText_->SetText("");
}
