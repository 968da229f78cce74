# The kill test runs a helper that saves the record in a loop.
if(NOT TARGET storage-save-loop)
  add_executable(storage-save-loop ${CMAKE_CURRENT_SOURCE_DIR}/storage/saveloop/SaveLoop.cpp)
  target_include_directories(storage-save-loop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(storage-save-loop PRIVATE lumora_app_all)
  # Started 200 times by one test: load only the shared libraries it calls into.
  target_link_options(storage-save-loop PRIVATE -Wl,--as-needed)
endif()
add_dependencies(${exe} storage-save-loop)
target_compile_definitions(${exe} PRIVATE SAVE_LOOP_BINARY="$<TARGET_FILE:storage-save-loop>")
