# Writes the page's service worker (PAGE/sw.js) from TEMPLATE with the build's version: a digest of
# every file the worker keeps, so that any change to any of them makes a new worker. The file is
# written only when its text changes.
#   cmake -DPAGE=DIR -DTEMPLATE=sw.js -P stamp-worker.cmake
set(files index.html farmhop-page.js farmhop.js farmhop.wasm farmhop.data manifest.webmanifest icon.png)
set(digests "")
foreach(file ${files})
  if(NOT EXISTS "${PAGE}/${file}")
    message(FATAL_ERROR "stamp-worker: ${PAGE}/${file} is missing")
  endif()
  file(SHA256 "${PAGE}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${TEMPLATE}" text)
string(REPLACE "@FARMHOP_PAGE_VERSION@" "${version}" text "${text}")
set(old "")
if(EXISTS "${PAGE}/sw.js")
  file(READ "${PAGE}/sw.js" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${PAGE}/sw.js" "${text}")
endif()
