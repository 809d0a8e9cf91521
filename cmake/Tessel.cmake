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

# One test program per folder of tests/, labelled with the folder's name, linked to the libraries
# given. Its cases run in one process, so a costly fixture is built once per program rather than once
# per case; SHARDS n splits them over n processes that ctest runs side by side (gtest's sharding),
# and EACH_CASE gives every case a process and a ctest entry of its own, for cases that are each a
# long run of their own (the end-to-end suite).
function(tessel_tests label)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EACH_CASE" "SHARDS" "")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${label}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(program tests_${label})
  add_executable(${program} ${sources})
  target_link_libraries(${program} PRIVATE ${arg_UNPARSED_ARGUMENTS} tessel_test_support GTest::gtest GTest::gmock
    GTest::gtest_main)
  tessel_warnings(${program})
  if(arg_EACH_CASE)
    gtest_discover_tests(${program}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${label})
    return()
  endif()
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(name ${label})
    if(arg_SHARDS GREATER 1)
      set(name ${label}.${shard})
    endif()
    add_test(NAME ${name} COMMAND ${program})
    set_tests_properties(${name} PROPERTIES LABELS ${label}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
