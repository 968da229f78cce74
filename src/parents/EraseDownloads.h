// "Erase downloads" on the settings card: it asks first (the app's yes/no dialog, with the
// space the downloads take), and says afterwards what it freed ("Freed 120 MB", a toast
// that outlasts the video scene's reload). With nothing downloaded it says so and erases
// nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/Object.h"

class Popup;

namespace scenes {

// The question, then on yes Popup::OnClickEraseContent (the host's erase), told as below.
void AskToEraseDownloads(const lumora::Ref<Popup>& popup);

// Runs `erase` (cancel, delete, reload) and tells what it freed, measured on the folder
// before and after; a folder left in place says that the erase failed.
void EraseDownloadsAndTell(const std::function<void()>& erase);

// The texts, for tests.
std::string EraseQuestionText(std::uint64_t bytes);
std::string FreedText(std::uint64_t bytes);

}  // namespace scenes
