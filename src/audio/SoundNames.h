// The names of the app's sounds: each is both a clip's name and the tag that plays it.
#pragma once

namespace SoundNames {

inline constexpr const char* OnClick = "OnClick";
inline constexpr const char* OnArrow = "OnArrow";
inline constexpr const char* OnNoInternetConnection = "OnNoInternetConnection";
inline constexpr const char* Rhymes = "Rhymes";
inline constexpr const char* Drag = "drag";
inline constexpr const char* OnDownload = "OnDownload";
inline constexpr const char* OnBreakTime = "OnBreakTime";
inline constexpr const char* BackgroundMusic = "BackgroundMusic";

}  // namespace SoundNames
