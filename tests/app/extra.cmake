# Demo mode serves the sample library of the build tree.
include(${PROJECT_SOURCE_DIR}/tests/tools/samplelibrary/fixture.cmake)
if(NOT label STREQUAL "unit")
  set(extra_test_properties FIXTURES_REQUIRED sample_library)
endif()
# Library mode runs on a library that lumora-library makes.
add_dependencies(${exe} lumora-library)
