# Cross build for 64-bit ARM with Debian's cross compiler; the libraries are
# Debian's multiarch arm64 packages (libpng-dev:arm64, libgtest-dev:arm64 ...).
# Programs built here run under qemu-user, the tests included.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The arm64 C library of the multiarch packages is where the programs look for
# it, so qemu needs no -L. (With -L /usr/aarch64-linux-gnu, the cross
# compiler's own copy, qemu 7.2 hangs in every child a test forks.)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)

# Headers and libraries of the target only; programs (shells, pkg-config) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
