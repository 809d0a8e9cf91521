# The browser build's libraries, under the names the native build finds them by: SDL2 and its
# companions and SQLite compiled by scripts/web into TESSEL_WEB_PREFIX, and the header-only forms of
# Debian's JSON, formatting, logging and command-line headers (scripts/web links just their folders).
set(TESSEL_WEB_PREFIX "" CACHE PATH "Where scripts/web installed the libraries compiled for the web")
if(NOT TESSEL_WEB_PREFIX)
  message(FATAL_ERROR "TESSEL_WEB_PREFIX is not set: build the web version with scripts/web")
endif()
set(BUILD_TESTING OFF CACHE BOOL "" FORCE)
add_library(Threads::Threads INTERFACE IMPORTED)

function(tessel_web_library name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TESSEL_WEB_PREFIX}/include")
  foreach(archive ${ARGN})
    set_property(TARGET ${name} APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${TESSEL_WEB_PREFIX}/lib/${archive}")
  endforeach()
endfunction()

tessel_web_library(PkgConfig::SDL2 libSDL2.a)
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${TESSEL_WEB_PREFIX}/include/SDL2")
tessel_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a libfreetype.a)
tessel_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a)
foreach(companion PkgConfig::SDL2_TTF PkgConfig::SDL2_MIXER)
  set_property(TARGET ${companion} APPEND PROPERTY INTERFACE_LINK_LIBRARIES PkgConfig::SDL2)
endforeach()
tessel_web_library(PkgConfig::SQLITE3 libsqlite3.a)
# HTTP goes through the browser's fetch there.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)

tessel_web_library(nlohmann_json::nlohmann_json)
tessel_web_library(Tessel::STB)
set_property(TARGET Tessel::STB PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${TESSEL_WEB_PREFIX}/include/stb")
tessel_web_library(CLI11::CLI11)
tessel_web_library(fmt::fmt)
set_property(TARGET fmt::fmt PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
tessel_web_library(spdlog::spdlog)
set_property(TARGET spdlog::spdlog PROPERTY INTERFACE_COMPILE_DEFINITIONS SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL
  FMT_HEADER_ONLY)

# Exceptions are part of the game's error handling (a failed phase is logged, the frame goes on).
add_compile_options(-fexceptions)
# Its libc++ has coroutines under std::experimental only (core/Coroutine.h), which clang 14 flags.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
