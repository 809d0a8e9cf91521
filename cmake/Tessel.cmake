# Warnings apply to our own code only; TESSEL_STRICT makes them errors. GCC 12 reports -Wrestrict
# falsely for std::string concatenation at -O2 and above (GCC bug 105329), so that one is off.
function(tessel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  if(TESSEL_STRICT)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The include root of one layer: links to its folders of src/ only. A target sees its own layer's
# root and those of the layers it links, so an include of a higher layer does not build.
function(tessel_layer_includes target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(dir ${ARGN})
    if(NOT EXISTS ${root}/${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# One library from every .cpp under the given folders of src/; a folder without code adds nothing.
function(tessel_library target)
  set(sources)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${target} STATIC ${sources})
  tessel_layer_includes(${target} ${ARGN})
  tessel_warnings(${target})
endfunction()

# One test program per folder of tests/, labelled with the folder's name.
function(tessel_tests label)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${label}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${label} ${sources})
  target_link_libraries(tests_${label} PRIVATE ${ARGN} tessel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  tessel_warnings(tests_${label})
  gtest_discover_tests(tests_${label}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label})
endfunction()
