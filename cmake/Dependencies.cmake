# Every dependency is a Debian package installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
# The app opens libmpv with dlopen at its first video (platform/services/media/MpvLibrary.h),
# so it compiles against the headers only; whatever calls libmpv directly links PkgConfig::MPV.
add_library(lumora_mpv_headers INTERFACE)
target_include_directories(lumora_mpv_headers INTERFACE
  $<TARGET_PROPERTY:PkgConfig::MPV,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(lumora_mpv_headers INTERFACE ${CMAKE_DL_LIBS})
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Debian ships cpp-httplib compiled; its pkg-config flags change class layouts, so
# every target that includes httplib.h must take them.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(SIMDJSON REQUIRED IMPORTED_TARGET simdjson)

if(LUMORA_BUILD_TESTS AND NOT LUMORA_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(LUMORA_BUILD_BENCH AND NOT LUMORA_FUZZ)
  find_package(benchmark REQUIRED)
endif()
