# The browser build's program: tessel.js and tessel.wasm, with the configuration and the fonts packed
# into tessel.data, loaded into the page's file system before main().
set(web_page ${PROJECT_SOURCE_DIR}/src/platform/web/page)
set(fonts /usr/share/fonts/truetype/dejavu)

# The fonts cut down to the characters of the game's texts (configuration and code), at the path
# the game looks for the whole ones.
set(subset_fonts ${CMAKE_BINARY_DIR}/fonts)
file(GLOB_RECURSE font_texts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/config/*.json
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
add_custom_command(OUTPUT ${subset_fonts}/DejaVuSans.ttf ${subset_fonts}/DejaVuSans-Bold.ttf
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/subset-fonts.py ${subset_fonts}
    ${fonts}/DejaVuSans.ttf ${fonts}/DejaVuSans-Bold.ttf
    --texts ${PROJECT_SOURCE_DIR}/assets/config ${PROJECT_SOURCE_DIR}/src
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/subset-fonts.py ${font_texts}
  COMMENT "Subsetting the fonts to the game's texts")
add_custom_target(tessel_web_fonts DEPENDS ${subset_fonts}/DejaVuSans.ttf ${subset_fonts}/DejaVuSans-Bold.ttf)
add_dependencies(tessel tessel_web_fonts)
target_link_options(tessel PRIVATE
  -sENVIRONMENT=web
  # No eval or new Function: the page runs under a script policy without 'unsafe-eval'.
  -sDYNAMIC_EXECUTION=0
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sFETCH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=[FS]
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
  # SDL's Web Audio output calls these page functions, which nothing else pulls in.
  # (From a file: their names begin with a dollar sign, which no shell quoting keeps safely.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_page}/library-funcs.json
  "SHELL:--pre-js ${web_page}/pre.js"
  "SHELL:--js-library ${web_page}/library-audio.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/config@/assets/config"
  "SHELL:--preload-file ${subset_fonts}/DejaVuSans.ttf@${fonts}/DejaVuSans.ttf"
  "SHELL:--preload-file ${subset_fonts}/DejaVuSans-Bold.ttf@${fonts}/DejaVuSans-Bold.ttf")
set_property(TARGET tessel APPEND PROPERTY LINK_DEPENDS ${web_page}/pre.js ${web_page}/library-audio.js
  ${subset_fonts}/DejaVuSans.ttf ${subset_fonts}/DejaVuSans-Bold.ttf)
set_target_properties(tessel PROPERTIES SUFFIX ".js")

# The page's icons come from the game's own art code: a small program of their own that
# scripts/web runs under node, writing into the host's folders. Its WebAssembly is inside the .js, as
# this emscripten would otherwise load it with node's fetch, which takes no file path.
add_executable(tessel_app_icons ${PROJECT_SOURCE_DIR}/tools/app-icons.cpp)
target_link_libraries(tessel_app_icons PRIVATE tessel_platform)
tessel_warnings(tessel_app_icons)
target_link_options(tessel_app_icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
set_target_properties(tessel_app_icons PROPERTIES SUFFIX ".js")

# A check of the page's requests, run under node against a small server by scripts/test-web.
add_executable(tessel_web_http_check ${PROJECT_SOURCE_DIR}/tools/web-http-check.cpp)
target_link_libraries(tessel_web_http_check PRIVATE tessel_platform)
tessel_warnings(tessel_web_http_check)
target_link_options(tessel_web_http_check PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sSINGLE_FILE=1
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free])
set_target_properties(tessel_web_http_check PROPERTIES SUFFIX ".js")
