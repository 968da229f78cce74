/*
 * Drives the panel from the moment it is enabled: a fresh draw from JsonManager supplies the image
 * link, ShowPicture downloads it, and a tween raises the Container's alpha. A failure before the
 * picture is set ends with the node deactivated. The click handler checks the connection again and
 * passes the store link of the current draw to LeaveApp.
 */
#include "promotion/CrossPromoManager.h"

#include "platform/core/Log.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Tween.h"
#include "platform/services/http/HttpClient.h"
#include "platform/ui/CanvasGroup.h"
#include "promotion/JsonManager.h"
#include "promotion/LinkOpener.h"
#include "promotion/PopupManager.h"

void CrossPromoManager::OnEnabled() {
  JsonManager* manager = JsonManager::Instance.Get();
  if (manager) manager->RandomData();
  if (!connectivity_->IsOnline()) {
    lumora::Log::Error("Internet Is Not Available");
    GetNode()->SetActive(false);
    return;
  }
  StartTask(ShowPicture(manager ? manager->RandomImgLink : std::string()));
}

// The link is taken by value because the coroutine outlives the caller's temporary string. It is
// empty when there is no manager or no promotion document has loaded yet.
lumora::Task CrossPromoManager::ShowPicture(std::string link) {
  if (link.empty()) {
    lumora::Log::Error("Download failed. Error: no app to promote");
    GetNode()->SetActive(false);
    co_return;
  }
  auto request = lumora::HttpClient::Shared().Get(link, lumora::DownloadKind::Image);
  co_await request;
  auto picture = request->Succeeded() ? request->TakeImage() : std::nullopt;
  if (!picture) {
    lumora::Log::Error("Download failed. Error: " + request->Error());
    GetNode()->SetActive(false);
    co_return;
  }
  auto sprite = lumora::ui::Sprite::FromImage(
      std::make_shared<const lumora::render::Image>(std::move(*picture)), link);
  sprite->pivot = {0, 0};
  if (lumora::ui::Image* image = CrossPromoImage.Get()) image->sprite = std::move(sprite);
  SetContainerAlpha(1, kFadeIn);
}

void CrossPromoManager::SetContainerAlpha(float alpha, double duration) {
  lumora::Node* container = Container.Get();
  if (!container) return;
  auto* group = container->GetComponent<lumora::ui::CanvasGroup>();
  if (!group) return;
  // The tween keeps running after this function returns, so both callbacks go through a Ref and
  // leave a destroyed group alone.
  lumora::Ref<lumora::ui::CanvasGroup> ref(group);
  lumora::TweenFloat(
      group, [ref] { return ref ? ref->alpha : 0.0f; },
      [ref](float a) {
        if (ref) ref->alpha = a;
      },
      alpha, duration);
}

void CrossPromoManager::OnClickYes() {
  PopupManager::PlayClick();
  if (!connectivity_->IsOnline()) return;
  promotion::LeaveApp(
      openLink, JsonManager::Instance ? JsonManager::Instance->RandomstoreLink : std::string());
}
