# The Debian package of this build tree, built, unpacked into a temporary root and run
# (tests/packaging/package-test.sh). Label "package"; a few seconds. Not in sanitizer
# builds, whose program would need the sanitizer runtime installed beside it.
include(${PROJECT_SOURCE_DIR}/tests/tools/samplelibrary/fixture.cmake)
add_test(NAME packaging.DebianPackage
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/package-test.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_BINARY_DIR}/data/sample-library)
set_tests_properties(packaging.DebianPackage PROPERTIES LABELS package TIMEOUT 180
                     FIXTURES_REQUIRED sample_library)
