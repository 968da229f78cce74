// The kinds of cached files (the one table is storage/FileKinds.h, which the data-file
// naming below the cache reads too) and the download failure reasons.
#pragma once

#include <string_view>

#include "storage/FileKinds.h"

enum class EFailureReason { INTERNETCONNECTION = 0, STORAGEFULL = 1, TECHNICAL = 2, SELF = 3 };

namespace FailureMessages {
inline constexpr std::string_view NoInternet = "no internet connection";
inline constexpr std::string_view DiskFull = "Disk full";
inline constexpr std::string_view InternetFailed = "Internet Failed";
// With TECHNICAL, for a 404 or 410: the server answered and has no such file.
inline constexpr std::string_view NotOnServer = "no such file on the server";
// With TECHNICAL, for a failure of this device's storage; the cause follows after ": ".
inline constexpr std::string_view StorageFailed = "Storage Failed";
inline constexpr std::string_view Cancelled = "cancelled by user";
}  // namespace FailureMessages
