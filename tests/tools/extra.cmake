# The command tests run the server executable.
add_dependencies(${exe} lumora-content-server)
# The library tool's tests run it.
add_dependencies(${exe} lumora-library)
add_dependencies(${exe} lumora-fetch)
