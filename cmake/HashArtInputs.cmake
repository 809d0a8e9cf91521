# Writes a header naming, by one digest, everything the cached art is drawn from: the drawing code,
# the art configuration and the default fonts. Run as a build step, so that editing any of them gives
# the art cache another key. The header is rewritten only when the digest changes.
#   cmake -DOUTPUT=<header> -DINPUTS=<file;file;...> -P HashArtInputs.cmake
set(combined "")
foreach(input IN LISTS INPUTS)
  if(EXISTS "${input}")
    file(SHA256 "${input}" digest)
  else()
    set(digest "missing")
  endif()
  get_filename_component(name "${input}" NAME)
  string(APPEND combined "${name} ${digest}\n")
endforeach()
string(SHA256 digest "${combined}")
string(SUBSTRING "${digest}" 0 32 digest)
set(content "#pragma once\n\n// Generated at build time: a digest of the drawing code, the art configuration and the default fonts.\nnamespace Platform::Art::ArtCache {\ninline constexpr const char* kDrawingInputs = \"${digest}\";\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
