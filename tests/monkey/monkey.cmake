# The random-input run of bench/monkey with a fixed seed: half a minute of input on the
# sample library, checked from the app's dumps and log (a sanitizer report fails it too).
include(${PROJECT_SOURCE_DIR}/tests/tools/samplelibrary/fixture.cmake)
add_test(NAME monkey.FixedSeed
         COMMAND python3 ${PROJECT_SOURCE_DIR}/bench/monkey 0.5 20270107 --build ${PROJECT_BINARY_DIR})
set_tests_properties(monkey.FixedSeed PROPERTIES LABELS e2e TIMEOUT 240
                     FIXTURES_REQUIRED sample_library)
