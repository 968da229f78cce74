// LocalizedText: shows a text element's text in the user's language. The element's
// design-time text reads "tag:fallback"; when the localization table has the tag in the
// current language that text is shown, otherwise the fallback.
//
// The table is loaded from the cached localization file on first use and kept for the
// rest of the run. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Graphic.h"
#include "storage/LocalizationData.h"

class LocalizedText : public lumora::Component {
 public:
  std::string TextTag;

  static const LocalizationData& Data();
  // The text of `tag` in the current language, or absent.
  static std::optional<std::string> GetLocalizedText(const std::string& tag);

  void SetText();

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  lumora::ui::Text* TextElement();

  lumora::Ref<lumora::ui::Text> text_;
};
