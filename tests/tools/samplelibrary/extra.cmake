# These tests read the sample library of the build tree.
include(${PROJECT_SOURCE_DIR}/tests/tools/samplelibrary/fixture.cmake)
set(extra_test_properties FIXTURES_REQUIRED sample_library)
# The test plays the clips through libmpv's own API; the app opens it with dlopen.
target_link_libraries(${exe} PRIVATE PkgConfig::MPV)
