#include "ui/UIToastNotification.h"

#include <cstdio>

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "ui/UiTemplates.h"

using lumora::Engine;
using lumora::Node;
namespace ui = lumora::ui;

namespace {

struct ToastState {
  lumora::Ref<UIToastNotification> _instance;
  lumora::Ref<Node> _container;
  bool isSpawnedAlready = false;
};

ToastState& State() {
  return singleton_support::PerRun<ToastState>();
}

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
  ToastState& s = State();
  if (singleton_support::IsAbsent(s._container)) {
    Node* found = Engine::Get().FindNode("ToastContainer");
    if (!found) {
      found = Node::Create("ToastContainer");
      found->AddComponent<DontDestroyOnLoad>();
    }
    s._container = found;
  }
  return s._container.Get();
}

UIToastNotification* UIToastNotification::Instance() {
  ToastState& s = State();
  if (singleton_support::IsAbsent(s._instance)) {
    Engine& engine = Engine::Get();
    UIToastNotification* found = engine.FindComponent<UIToastNotification>();
    if (!found) {
      EnsureUiTemplates(engine);
      if (Node* made = engine.Instantiate("Toast", Container())) {
        found = made->GetComponent<UIToastNotification>();
        made->SetName(singleton_support::ShortTypeName<UIToastNotification>());
      }
    }
    s._instance = found;
    if (found) found->GetNode()->SetParent(Container());
  }
  s.isSpawnedAlready = true;
  return s._instance.Get();
}

void UIToastNotification::OnCreated() {
  if (Node* n = GetNode()->Find("Strip/ToastText")) ToastText_ = n->GetComponent<ui::Text>();
  ToastState& s = State();
  if (s.isSpawnedAlready) GetNode()->Destroy();
  s.isSpawnedAlready = true;
  if (ui::Canvas* canvas = GetCanvas()) canvas->SetSortingOrder(CriticalLayerSortingOrder);
  UIPanel::OnCreated();
}

void UIToastNotification::OnAppQuit() {
  State()._instance.Reset();
}

void UIToastNotification::TriggerToast(const std::string& text, float time) {
  lumora::Log::Error("TriggerToast called******* " + SecondsText(time));
  DeactivatePanel(false);
  if (ToastText_) {
    ToastText_->SetText("");
    ToastText_->SetText(text);
  }
  ActivatePanel(false);
  CancelAllCalls();
  if (time > 0) CallAfter("KillToast", time, [this] { KillToast(); });
}

void UIToastNotification::KillToast() {
  DeactivatePanel(false);
  if (ToastText_) ToastText_->SetText("");
}
