# 64-bit ARM Linux with Debian's cross compiler and the arm64 libraries of a multi-arch
# system (`scripts/setup --cross arm64`). Programs built here run under qemu-aarch64, which
# also runs the tests and the build's own steps that start the app (icon, man page).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multi-arch: libraries and package configs live under .../aarch64-linux-gnu, headers in
# /usr/include as for the build machine.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
