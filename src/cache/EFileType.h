// The kinds of cached files, each with its extensions, and the download failure reasons.
#pragma once

#include <string_view>

enum class EFileType { Video = 0, Audio = 1, Image = 2, Data = 3, Invalid = 4 };

// The kind's extensions, each with its leading dot, separated by '|' (".avi|.mp4").
std::string_view FileTypeExtensions(EFileType type);
// "Video", "Audio", "Image", "Data" or "Invalid": also the kind's folder under "Save".
std::string_view FileTypeName(EFileType type);

enum class EFailureReason { INTERNETCONNECTION = 0, STORAGEFULL = 1, TECHNICAL = 2, SELF = 3 };

namespace FailureMessages {
inline constexpr std::string_view NoInternet = "no internet connection";
inline constexpr std::string_view DiskFull = "Disk full";
inline constexpr std::string_view InternetFailed = "Internet Failed";
// With TECHNICAL, for a failure of this device's storage; the cause follows after ": ".
inline constexpr std::string_view StorageFailed = "Storage Failed";
inline constexpr std::string_view Cancelled = "cancelled by user";
}  // namespace FailureMessages
