/*
 * Puts a dimming layer behind a popup and runs the settings actions on it. Opening creates the
 * layer as a sibling just behind the popup and fades its image in. Closing fades it out and leaves
 * removing the layer, and hiding or destroying the popup, to a delayed call. Both steps share
 * m_background, which is empty when the popup was never opened or had no canvas. The page actions
 * click, wait and hand an address to openLink; erasing is left to the host.
 */
#include "promotion/Popup.h"

#include <memory>

#include "cache/EFileType.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Tween.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "promotion/LinkOpener.h"
#include "promotion/PopupManager.h"
#include "services/NewRemoteServices.h"
#include "storage/GameConstants.h"
#include "storage/Utilities.h"

namespace {

using lumora::Node;
namespace ui = lumora::ui;

constexpr lumora::Color kSwitchShown{1, 1, 1, 1};
constexpr lumora::Color kSwitchHidden{1, 1, 1, 0};

// One pixel is enough because the layer stretches it. It carries backgroundColor with its alpha,
// so the image's own alpha can simply run from 0 to 1.
std::shared_ptr<ui::Sprite> SolidSprite(lumora::Color color) {
  auto pixels = std::make_shared<lumora::render::Image>(1, 1);
  pixels->Set(0, 0, color);
  auto sprite = ui::Sprite::FromImage(std::move(pixels), "PopupBackground");
  sprite->pivot = {0.5f, 0.5f};
  return sprite;
}

void FadeAlpha(ui::Image* image, float to, double duration) {
  // Closing removes the layer after 0.1 s though its fade lasts 0.2 s, so the callbacks may
  // outlive the image and test the reference first.
  lumora::Ref<ui::Image> ref(image);
  lumora::TweenFloat(
      image, [ref] { return ref ? ref->color.a : 0.0f; },
      [ref](float a) {
        if (ref) ref->color.a = a;
      },
      to, duration)
      ->SetEase(lumora::Ease::Linear);
}

}  // namespace

std::string Popup::VideoFolder() {
  return lumora::files::Join(Utilities::SavePath(), FileTypeName(EFileType::Video));
}

ui::Image* Popup::Background() const {
  Node* layer = m_background.Get();
  return layer ? layer->GetComponent<ui::Image>() : nullptr;
}

void Popup::Open() {
  clickCount = 0;
  // Opening twice without a close would otherwise leave two layers stacked.
  if (Node* old = m_background.Get()) old->Destroy();
  Node* popup = GetNode();
  Node* parent = popup->Parent();
  auto* canvas = popup->GetComponentInParent<ui::Canvas>();
  if (!parent || !canvas) {
    lumora::Log::Error("Popup: no canvas above '" + popup->Name() + "'");
    return;
  }
  Node* layer = Node::Create(kBackgroundName, parent);
  auto* rect = ui::RectTransform::Of(layer);
  if (parent == canvas->GetNode()) {
    rect->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
  } else {
    // Deeper in the tree the layer still covers the whole canvas.
    rect->SetGeometry({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, canvas->ReferenceSize()});
    rect->Sync();
    layer->SetPosition(canvas->GetNode()->Position());
  }
  layer->SetLocalScale({1, 1, 1});
  // Directly behind the popup: the popup moves up by one.
  layer->SetSiblingIndex(popup->SiblingIndex());
  auto* image = layer->AddComponent<ui::Image>();
  image->sprite = SolidSprite(backgroundColor);
  image->color = {1, 1, 1, 0};
  m_background = layer;
  FadeAlpha(image, 1, kBackgroundFadeIn);
}

void Popup::Close() {
  if (ui::Image* image = Background()) {
    // A fade-in still running (it takes 0.4 s) would write the same alpha as the fade-out.
    GetEngine().Tweens().KillTarget(image);
    FadeAlpha(image, 0, kBackgroundFadeOut);
  }
  CallAfter("ClosePopup", kCloseDelay, [self = lumora::Ref<Popup>(this)] {
    if (!self) return;
    if (Node* layer = self->m_background.Get()) layer->Destroy();
    self->m_background.Reset();
    if (self->closeBy == EPopupClose::Hide) {
      self->GetNode()->SetActive(false);
    } else {
      self->GetNode()->Destroy();
    }
  });
}

void Popup::QuitApplication() {
  lumora::Log::Info("Quit from the parents' corner");
  Close();
  lumora::system::Quit();
}

// The lambdas passed as `url` capture nothing and convert to a plain function pointer, so the
// delayed call has nothing to keep alive. If the popup is gone by then, no page opens.
void Popup::OpenLinkLater(const char* name, std::string (*url)()) {
  PopupManager::PlayClick();
  CallAfter(name, kLinkDelay, [self = lumora::Ref<Popup>(this), url] {
    if (self) promotion::LeaveApp(self->openLink, url());
  });
}

void Popup::RateUsCall() {
  OpenLinkLater("RateUsCall", [] { return NewRemoteServices::RATE_US_URL; });
}

void Popup::PrivacyCall() {
  OpenLinkLater("PrivacyCall", [] { return NewRemoteServices::PRIVACY_URL; });
}

void Popup::MoreAppsCall() {
  OpenLinkLater("MoreAppsCall", [] { return NewRemoteServices::MORE_APPS_URL; });
}

void Popup::OnClickEraseContent() {
  PopupManager::PlayClick();
  if (!lumora::files::IsDirectory(VideoFolder())) {
    lumora::Log::Info("Video Data Path is Not Available");
    return;
  }
  host_->EraseContent();
}

// Two clicks flip the switch: the first makes the count 1 and returns, the second makes it 2,
// resets it to 0 and goes on. The stored state is whether the APP_LOGEVENT key exists, not its
// value. A failed write is ignored, and logging still changes for the running app.
void Popup::OnLogEnableClick(ui::Image* button) {
  lumora::Log::Info("OnLogEnableClick Button Clicked ===> ");
  ++clickCount;
  if (clickCount <= 1) return;
  auto& prefs = lumora::PreferenceStore::Shared();
  clickCount = 0;
  if (!prefs.Has(GameConstants::APP_LOGEVENT)) {
    (void)prefs.SetInt(GameConstants::APP_LOGEVENT, 1);
    lumora::Log::SetEnabled(true);
    if (button) button->color = kSwitchShown;
    lumora::Log::Info("LOG Enabled started");
  } else {
    (void)prefs.Delete(GameConstants::APP_LOGEVENT);
    // Logged before logging is switched off, so that the message still gets out.
    lumora::Log::Info("LOG Disable started");
    lumora::Log::SetEnabled(false);
    if (button) button->color = kSwitchHidden;
  }
}
