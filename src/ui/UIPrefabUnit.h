// UIPrefabUnit<T>: a panel that shows one record of type T; list items derive from it.
#pragma once

#include <utility>

#include "ui/UIPanel.h"

template <typename T>
class UIPrefabUnit : public UIPanel {
 public:
  T mData{};

  virtual void UpdateUI() {}
  virtual void SetData(T data) {
    mData = std::move(data);
    UpdateUI();
  }
  virtual void FlushUI() {}
};
