# The sample library of the build tree, made once per build directory before the tests
# that declare FIXTURES_REQUIRED sample_library (the maker does nothing when it is complete).
if(NOT TEST sample_library.make)
  add_test(NAME sample_library.make
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-sample-library ${PROJECT_BINARY_DIR}/data/sample-library)
  set_tests_properties(sample_library.make PROPERTIES FIXTURES_SETUP sample_library TIMEOUT 300
                       LABELS integration)
endif()
