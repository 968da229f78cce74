# Shared compile settings, and helpers that turn a folder into a target so that adding
# a source file never needs a CMake edit.
add_library(lumora_options INTERFACE)
target_compile_options(lumora_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O3 reports -Wrestrict on ordinary std::string concatenation (GCC bug 105329);
# the warning is false there and would fail optimised builds under -Werror.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lumora_options INTERFACE -Wno-restrict)
endif()
if(LUMORA_WERROR)
  target_compile_options(lumora_options INTERFACE -Werror)
endif()
if(LUMORA_SANITIZE)
  # float-cast-overflow is not part of "undefined" on GCC: a double beyond a float's or an
  # integer's range, converted, is exactly the fault numbers from outside can cause.
  set(lumora_sanitizers address,undefined,float-cast-overflow)
  target_compile_options(lumora_options INTERFACE -fsanitize=${lumora_sanitizers}
                                                  -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(lumora_options INTERFACE -fsanitize=${lumora_sanitizers})
endif()
if(LUMORA_FUZZ)
  # Coverage for libFuzzer, with the sanitizers that turn a bad input into a finding.
  target_compile_options(lumora_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  target_link_options(lumora_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
target_compile_definitions(lumora_options INTERFACE LUMORA_VERSION="${PROJECT_VERSION}")

set(LUMORA_SRC_DIR ${PROJECT_SOURCE_DIR}/src)

# lumora_library(<folder> [DEPS targets...]) builds src/<folder>/**.cpp as lumora_<folder>.
# Headers are included from the src root: #include "cache/FileManager.h".
function(lumora_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${LUMORA_SRC_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  string(REPLACE "/" "_" name "lumora_${folder}")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${LUMORA_SRC_DIR})
    target_link_libraries(${name} PUBLIC lumora_options ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY LUMORA_LINK_GROUP ${name})
  else()
    # A subsystem without sources yet is a header-only interface.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${LUMORA_SRC_DIR})
    target_link_libraries(${name} INTERFACE lumora_options ${ARG_DEPS})
  endif()
endfunction()
