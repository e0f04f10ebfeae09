# A toolchain file that configures the phone build as the NDK's does, for checking the build's
# shape on a machine without an NDK: CMAKE_SYSTEM_NAME Android sets ANDROID, the find-root modes
# are the NDK's (libraries, headers and packages only from the target's root, programs from the
# host), and the C++ runtime is linked statically (the NDK's c++_static). The compilers are the
# host's. CMAKE_SYSTEM_VERSION 1 keeps CMake's own Android support from looking for an NDK.
#
#   cmake -S . -B build/android-shape -DCMAKE_TOOLCHAIN_FILE=cmake/android-shape.toolchain.cmake \
#         -DFARMHOP_ANDROID_ROOT=/path/to/root
#
# The root holds what the NDK's sysroot would: usr/include (the header-only libraries, jni.h, the
# Khronos headers) and usr/lib (the platform's libraries: here, stand-ins that export what the
# platform's do; tests/android/shape.sh makes both).
set(CMAKE_SYSTEM_NAME Android)
set(CMAKE_SYSTEM_VERSION 1)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FARMHOP_ANDROID_ROOT)
if(NOT FARMHOP_ANDROID_ROOT)
  set(FARMHOP_ANDROID_ROOT $ENV{FARMHOP_ANDROID_ROOT})
endif()
if(NOT FARMHOP_ANDROID_ROOT)
  message(FATAL_ERROR "android-shape: set FARMHOP_ANDROID_ROOT to the target's root")
endif()
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_FIND_ROOT_PATH ${FARMHOP_ANDROID_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# As the NDK's toolchain does: each function and datum in a section of its own, so that the link
# (--gc-sections, apps/phone) leaves out what the library never reaches.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
# The platform's libraries are found by name in the root's usr/lib, as the NDK's are in its sysroot.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc -L${FARMHOP_ANDROID_ROOT}/usr/lib")
