/*
 * Replaces a text element's "tag:fallback" string with the table entry for the current language.
 * Enabling the component takes the tag from the element, subscribes to the localization event and
 * sets the text once; the event sets it again until the component is disabled.
 */
#include "storage/LocalizedText.h"

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "storage/ConfigManager.h"
#include "storage/LocalDataManager.h"

namespace {

const std::string& CurrentLanguage() {
  return LocalDataManager::Instance()->SaveData.CurrentLanguage;
}

}  // namespace

const LocalizationData& LocalizedText::Data() {
  static LocalizationData data;
  static std::uint64_t loadedIn = 0;
  // The table is tied to the engine generation, so a new run loads it afresh. If loading fails, an
  // empty table is kept for the run and elements show their fallbacks.
  if (loadedIn != lumora::Engine::Generation()) {
    loadedIn = lumora::Engine::Generation();
    data = LocalDataManager::Instance()
               ->GetConfig<LocalizationData>(EConfigFileName::LocalizationConfig)
               .value_or(LocalizationData{});
  }
  return data;
}

std::optional<std::string> LocalizedText::GetLocalizedText(const std::string& tag) {
  return Data().TextOf(tag, CurrentLanguage());
}

lumora::ui::Text* LocalizedText::TextElement() {
  // Looked up again only while the reference is empty, for instance before first use.
  if (!text_) text_ = GetNode()->GetComponent<lumora::ui::Text>();
  return text_.Get();
}

void LocalizedText::OnEnabled() {
  lumora::ui::Text* text = TextElement();
  const std::string current = text ? text->GetText() : std::string();
  const size_t colon = current.find(':');
  // The tag must be taken before SetText runs, because that overwrites the string containing it.
  TextTag = colon == std::string::npos ? std::string() : current.substr(0, colon);
  ConfigManager::OnLocalizationTextLoaded().Add(this, &LocalizedText::SetText);
  if (text) text->raycastTarget = false;
  SetText();
}

void LocalizedText::OnDisabled() {
  ConfigManager::OnLocalizationTextLoaded().Remove(this, &LocalizedText::SetText);
}

void LocalizedText::SetText() {
  lumora::ui::Text* text = TextElement();
  if (!text) return;
  if (auto localized = GetLocalizedText(TextTag)) {
    text->SetText(*localized);
    return;
  }
  const std::string& current = text->GetText();
  const size_t first = current.find(':');
  if (first == std::string::npos) return;
  // The fallback ends at a second colon, if there is one: "greet:Hello:x" has colons at 5 and 11,
  // so five characters, "Hello", are kept.
  const size_t second = current.find(':', first + 1);
  text->SetText(current.substr(
      first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
}
