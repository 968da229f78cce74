/*
 * Turns the promotion document's JSON text into its record through ParseRecord.
 */
#include "promotion/AllAppsData.h"

#include "platform/services/json/JsonRecord.h"

lumora::Result<AllAppsData> AllAppsData::Parse(std::string_view text) {
  return lumora::json::ParseRecord<AllAppsData>(text);
}
