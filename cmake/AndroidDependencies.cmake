# The lowest Android the game runs on is 8.0 (API level 26), where AAudio, its sound device, is
# there to link.
if((ANDROID_PLATFORM_LEVEL AND ANDROID_PLATFORM_LEVEL LESS 26) OR
   (CMAKE_SYSTEM_VERSION GREATER 1 AND CMAKE_SYSTEM_VERSION LESS 26))
  message(FATAL_ERROR "the phone build needs API level 26 or more (ANDROID_PLATFORM=android-26)")
endif()

# The phone build's view of the libraries the desktop build finds as packages. glm, nlohmann-json
# and stb are header-only and fmt is used header-only, so nothing but the platform's own libraries
# is linked dynamically. The headers are looked for in the target's root (the NDK's sysroot, or
# a folder given in CMAKE_FIND_ROOT_PATH that holds them under usr/include).
foreach(header glm/glm.hpp fmt/format.h nlohmann/json.hpp stb/stb_truetype.h jni.h)
  string(MAKE_C_IDENTIFIER "${header}" var)
  find_path(FARMHOP_ANDROID_${var} ${header})
  if(NOT FARMHOP_ANDROID_${var})
    message(FATAL_ERROR "the phone build needs ${header} in the target's root (CMAKE_FIND_ROOT_PATH)")
  endif()
  list(APPEND FARMHOP_ANDROID_INCLUDES ${FARMHOP_ANDROID_${var}})
endforeach()
list(REMOVE_DUPLICATES FARMHOP_ANDROID_INCLUDES)

add_library(farmhop_android_headers INTERFACE)
target_include_directories(farmhop_android_headers SYSTEM INTERFACE ${FARMHOP_ANDROID_INCLUDES})
target_compile_definitions(farmhop_android_headers INTERFACE FMT_HEADER_ONLY)
foreach(target glm::glm fmt::fmt nlohmann_json::nlohmann_json Threads::Threads)
  add_library(${target} ALIAS farmhop_android_headers)
endforeach()
# stb's headers include each other by bare name.
set(FARMHOP_ANDROID_STB_INCLUDE ${FARMHOP_ANDROID_stb_stb_truetype_h}/stb)

# The platform's libraries, each one every device has (the NDK's sysroot holds their stubs).
foreach(lib GLESv3 EGL android log aaudio)
  find_library(FARMHOP_ANDROID_LIB_${lib} ${lib})
  if(NOT FARMHOP_ANDROID_LIB_${lib})
    message(FATAL_ERROR "the phone build needs lib${lib} in the target's root (CMAKE_FIND_ROOT_PATH)")
  endif()
endforeach()

# No tests, benchmarks or fuzzers: they run in the desktop build, on this machine.
set(FARMHOP_TESTS OFF CACHE BOOL "" FORCE)
set(FARMHOP_BENCH OFF CACHE BOOL "" FORCE)
