# Cross build for IBM Z (s390x, big-endian) with Debian's cross compiler.
# Debian's s390x packages cannot be installed beside the host's here (their
# versions lag behind the host's security updates), so the libraries come
# from a private sysroot that scripts/setup.sh unpacks from those packages:
# SHXTEXT_SYSROOT, by default build-s390x/sysroot. libpng, zlib, GoogleTest,
# MPFR and GMP are linked statically (only their -dev packages are unpacked,
# not their shared libraries);
# programs built here run under qemu-user, which finds the C and C++
# libraries and the C library's code page converters in the sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

if(NOT SHXTEXT_SYSROOT)
  get_filename_component(SHXTEXT_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-s390x/sysroot" ABSOLUTE)
endif()
set(SHXTEXT_SYSROOT "${SHXTEXT_SYSROOT}" CACHE PATH "Unpacked s390x packages: libpng, zlib, GoogleTest, run-time libraries")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L "${SHXTEXT_SYSROOT}")

set(CMAKE_FIND_ROOT_PATH "${SHXTEXT_SYSROOT}" /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ENV{PKG_CONFIG_LIBDIR} "${SHXTEXT_SYSROOT}/usr/lib/s390x-linux-gnu/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${SHXTEXT_SYSROOT}")
