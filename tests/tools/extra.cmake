# The command tests run the server executable.
add_dependencies(${exe} lumora-content-server)
