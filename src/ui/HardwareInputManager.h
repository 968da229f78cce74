// HardwareInputManager: reads the input layer once per frame and raises static events for
// pointer presses, releases, clicks and double clicks, swipes (pointer or arrow keys), the
// cancel button and the device back key. One persistent instance runs once created.
//
// The back key closes the topmost layer of the LayerStack; OnBack is raised only when no
// layer is open (the scene's top-level rule).
#pragma once

#include "common/GenericSingleton.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Math.h"
#include "platform/ui/Swipe.h"

enum class SwipeDirection { NONE = 0, UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4 };

class HardwareInputManager : public GenericManager<HardwareInputManager> {
 public:
  static inline lumora::Event<SwipeDirection> OnSwipe;
  static inline lumora::Event<lumora::Vec2> OnClick;
  static inline lumora::Event<lumora::Vec2> OnDoubleClick;
  static inline lumora::Event<lumora::Vec2> OnDown;
  static inline lumora::Event<lumora::Vec2> OnUp;
  static inline lumora::Event<> OnCancel;
  static inline lumora::Event<> OnBack;

  float m_DoubleClickTime = 0.3f;
  float m_SwipeWidth = 0.3f;
  // How long and fast a press must move to swipe, in millimetres of the screen.
  lumora::ui::SwipeJudge m_SwipeJudge;
  lumora::Vec2 m_MouseDownPosition;
  lumora::Vec2 m_MouseUpPosition;
  double m_MouseDownTime = 0;
  double m_MouseUpTime = 0;
  float m_LastMouseUpTime = 0;
  float m_LastHorizontalValue = 0;
  float m_LastVerticalValue = 0;

  float DoubleClickTime() const { return m_DoubleClickTime; }

  void CheckInput();
  SwipeDirection DetectSwipe();
  SwipeDirection DetectKeyboardEmulatedSwipe();
  // "layers": the open layers' names, the bottom one first.
  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnUpdate() override { CheckInput(); }
  void OnDestroyed() override;
};
