// UIViewController: the view stack of a scene. Views are opened as one of three kinds:
// a StackedView opens over the current top (which stays shown), a NormalView replaces the
// top, a BaseView is the bottom of the stack. Back closes the top according to its kind.
#pragma once

#include <cstddef>
#include <functional>
#include <list>

#include "common/GenericSingleton.h"
#include "platform/runtime/Event.h"
#include "ui/UIPanel.h"

class UIViewController : public GenericSingleton<UIViewController> {
 public:
  struct ViewInformation {
    UIType mType = UIType::NormalView;
    lumora::Ref<UIPanel> mPanel;
    // Entries are equal when they refer to the same panel, whatever their kinds.
    friend bool operator==(const ViewInformation& a, const ViewInformation& b) {
      return a.mPanel.Get() == b.mPanel.Get();
    }
  };

  std::list<ViewInformation> mPanelStack;
  // Raised with true when only the base view is left.
  lumora::Event<bool> OnLandedOnLastPanel;

  void Activate(UIPanel* panel, UIType type, const std::function<void()>& callBack = nullptr);
  void Back();
  void ShowBaseView();
  void Flush();

 private:
  static void Hide(const ViewInformation& view);
};

template <>
struct std::hash<UIViewController::ViewInformation> {
  size_t operator()(const UIViewController::ViewInformation& v) const {
    return std::hash<const void*>()(v.mPanel.Get());
  }
};
