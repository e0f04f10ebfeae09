# The browser build's view of the libraries the native build finds as packages. glm and
# nlohmann-json are header-only and fmt is used header-only here, so the Debian headers serve the
# wasm build too; each is exposed through a folder of its own, never /usr/include as a whole,
# whose C library headers would shadow Emscripten's.
set(FARMHOP_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${FARMHOP_WEB_INCLUDE})
foreach(lib glm fmt nlohmann stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "the browser build needs the ${lib} headers in /usr/include/${lib} (scripts/install-deps.sh)")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${FARMHOP_WEB_INCLUDE}/${lib} SYMBOLIC)
endforeach()

add_library(farmhop_web_headers INTERFACE)
target_include_directories(farmhop_web_headers SYSTEM INTERFACE ${FARMHOP_WEB_INCLUDE})
target_compile_definitions(farmhop_web_headers INTERFACE FMT_HEADER_ONLY)
# stb's headers include each other by bare name, as pkg-config's include folder gives them.
set(FARMHOP_WEB_STB_INCLUDE ${FARMHOP_WEB_INCLUDE}/stb)
foreach(target glm::glm fmt::fmt nlohmann_json::nlohmann_json Threads::Threads)
  add_library(${target} ALIAS farmhop_web_headers)
endforeach()
