# The content server speaks through cpp-httplib; where the sample library lives and how it
# is made are fixed per build tree. The app links the server for its demo mode.
target_link_libraries(lumora_contentserver PUBLIC PkgConfig::HTTPLIB nlohmann_json::nlohmann_json)
target_compile_definitions(lumora_contentserver PRIVATE
  LUMORA_SAMPLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  LUMORA_SAMPLE_BUILD_DIR="${PROJECT_BINARY_DIR}"
  LUMORA_INSTALLED_SAMPLE_LIBRARY="${LUMORA_SAMPLE_LIBRARY_FROM_BINDIR}")
target_link_libraries(lumora_app_all INTERFACE lumora_contentserver)
target_link_libraries(lumora_app PUBLIC lumora_contentserver)
