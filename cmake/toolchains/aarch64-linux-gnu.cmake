# 64-bit ARM Linux with Debian's cross compiler against the arm64 sysroot that
# `scripts/setup --cross arm64` unpacks (LUMORA_ARM64_SYSROOT in the environment, as
# scripts/cross-build sets it). Programs built here run under qemu-aarch64 with
# QEMU_LD_PREFIX naming the sysroot: the tests and the build's own steps that start the app
# (icon, man page).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(NOT "$ENV{LUMORA_ARM64_SYSROOT}" STREQUAL "")
  set(LUMORA_ARM64_SYSROOT "$ENV{LUMORA_ARM64_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${LUMORA_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "no arm64 sysroot at '${LUMORA_ARM64_SYSROOT}': "
                      "run scripts/setup --cross arm64 and build with scripts/cross-build")
endif()
set(CMAKE_SYSROOT "${LUMORA_ARM64_SYSROOT}")
# try_compile projects read this file again and need the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMORA_ARM64_SYSROOT)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${LUMORA_ARM64_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${LUMORA_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${LUMORA_ARM64_SYSROOT}/usr/share/pkgconfig")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
