/*
 * Keeps the open panels in a list whose back is the top view, and shows or hides panels as entries
 * come and go. Activate pushes an entry, Back undoes the top one according to its kind, and
 * ShowBaseView and Flush pop several at once. Listeners learn of the changes through
 * OnLandedOnLastPanel, except that Flush raises nothing.
 */
#include "ui/UIViewController.h"

#include <algorithm>

#include "platform/core/Log.h"

void UIViewController::Hide(const ViewInformation& view) {
  if (UIPanel* panel = view.mPanel.Get()) panel->DeactivatePanel(false);
}

void UIViewController::Activate(UIPanel* panel, UIType type,
                                const std::function<void()>& callBack) {
  if (!panel) return;
  if (!mPanelStack.empty() && mPanelStack.back().mPanel.Get() == panel) return;
  switch (type) {
    case UIType::StackedView:
      OnLandedOnLastPanel.Invoke(false);
      break;
    case UIType::BaseView:
      OnLandedOnLastPanel.Invoke(true);
      break;
    case UIType::NormalView:
      OnLandedOnLastPanel.Invoke(false);
      if (!mPanelStack.empty()) Hide(mPanelStack.back());
      break;
  }
  const ViewInformation entry{type, panel};
  // Equality ignores the kind, so a panel already lower in the stack is moved, not duplicated:
  // activating A on [A, B, C] gives [B, C, A], and A takes its new kind.
  if (auto it = std::find(mPanelStack.begin(), mPanelStack.end(), entry); it != mPanelStack.end()) {
    mPanelStack.erase(it);
  }
  mPanelStack.push_back(entry);
  panel->ActivatePanel(false);
  if (callBack) callBack();
}

void UIViewController::Back() {
  if (mPanelStack.empty()) return;
  const ViewInformation top = mPanelStack.back();
  switch (top.mType) {
    case UIType::StackedView:
      lumora::Log::Info("Deactivated Stacked Panel");
      Hide(top);
      mPanelStack.pop_back();
      OnLandedOnLastPanel.Invoke(mPanelStack.size() == 1);
      return;
    case UIType::NormalView: {
      lumora::Log::Info("Deactivated A Normal View");
      Hide(top);
      mPanelStack.pop_back();
      if (mPanelStack.empty()) return;
      // Activating a NormalView hides the top, so the view beneath has to be shown again here.
      const ViewInformation& next = mPanelStack.back();
      if (UIPanel* panel = next.mPanel.Get()) panel->ActivatePanel(false);
      OnLandedOnLastPanel.Invoke(next.mType == UIType::BaseView && mPanelStack.size() == 1);
      return;
    }
    case UIType::BaseView:
      lumora::Log::Info("Flushing All Views");
      // Back on a base view closes the whole stack, including entries beneath it.
      Flush();
      return;
  }
}

void UIViewController::Flush() {
  while (!mPanelStack.empty()) {
    Hide(mPanelStack.back());
    mPanelStack.pop_back();
  }
}

void UIViewController::ShowBaseView() {
  while (!mPanelStack.empty() && mPanelStack.back().mType != UIType::BaseView) {
    Hide(mPanelStack.back());
    mPanelStack.pop_back();
  }
  OnLandedOnLastPanel.Invoke(true);
}
