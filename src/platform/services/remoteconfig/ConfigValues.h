// How the remote configuration's values read as the types its getters return. Numbers, and
// text that is entirely a number, read as floats unless a float cannot hold them (then they
// are missing); strings, numbers and booleans read as strings. Anything else is missing,
// and a missing value gives the caller's default.
//
// Thread: any; pure functions. `value` may be null (the key is absent).
#pragma once

#include <string>

#include "platform/services/json/JsonRecord.h"

namespace lumora {

float ConfigFloat(const json::Json* value, float defaultValue);
std::string ConfigString(const json::Json* value, const std::string& defaultValue);

}  // namespace lumora
