# The prefetch tool's tests run the tool.
add_dependencies(${exe} lumora-fetch)
target_compile_definitions(${exe} PRIVATE LUMORA_FETCH_BINARY="$<TARGET_FILE:lumora-fetch>")
