# Shared build rules: every target of ours compiles warning-free with the same flags, and
# sees only the folders of the layers below it.

set(DUSTUP_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Werror)

option(DUSTUP_PRECOMPILED_HEADERS "Precompile the headers every test file includes" ON)

if(DUSTUP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Code includes by the path from the repository root ("platform/engine/world.h"), but the
# root itself is never an include folder: each top-level folder gets an include root of
# its own in the build tree, holding one link to it. A target names the folders it may
# see, so an include that crosses a layer the wrong way fails to compile.
function(dustup_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(dustup_target_defaults target)
  target_compile_options(${target} PRIVATE ${DUSTUP_WARNINGS})
endfunction()

# A library made of every .cpp in the calling folder (and its subfolders), whose headers
# are reachable through the folder's include root.
# Usage: dustup_folder_library(NAME dustup_duel FOLDER duel PUBLIC ... PRIVATE ...)
function(dustup_folder_library)
  cmake_parse_arguments(ARG "" "NAME;FOLDER" "PUBLIC;PRIVATE" ${ARGN})
  dustup_include_root(${ARG_FOLDER} root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    dustup_target_defaults(${ARG_NAME})
    target_include_directories(${ARG_NAME} PUBLIC ${root})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${root})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()

# One test executable per folder of tests/, every .cpp directly in it, registered with
# CTest. The target is named after the folder: tests/platform/engine is
# platform_engine_tests. SLOW names regular expressions of tests that get the ctest label
# "slow": the sanitizer run leaves them out (ctest -LE slow), the optimised run takes them.
function(dustup_folder_tests)
  cmake_parse_arguments(ARG "" "" "DEPS;SLOW" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${rel}")
  string(REPLACE "-" "_" name "${name}")
  set(name "${name}_tests")
  add_executable(${name} ${sources})
  dustup_target_defaults(${name})
  dustup_include_root(tests tests_root)
  target_include_directories(${name} PRIVATE ${tests_root})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test file parses GoogleTest, GoogleMock and the same standard headers again; a
  # folder of many files parses them once. A precompiled header with debug information is
  # over 100 MB, so only the folders of six files or more have one: they hold most files.
  list(LENGTH sources source_count)
  if(DUSTUP_PRECOMPILED_HEADERS AND source_count GREATER 5)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <chrono> <filesystem> <functional>
                              <map> <memory> <optional> <sstream> <string> <thread> <vector>)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
                       PROPERTIES ENVIRONMENT "DUSTUP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_SLOW)
    # The tests are known only once discovered, so the label is set by a CTest script read
    # after the discovered list.
    list(JOIN ARG_SLOW "|" slow)
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_slow_labels.cmake)
    file(WRITE ${labels}
         "foreach(t IN LISTS ${name}_TESTS)\n"
         "  if(t MATCHES [=[${slow}]=])\n"
         "    set_tests_properties(\"\${t}\" PROPERTIES LABELS slow)\n"
         "  endif()\n"
         "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  endif()
  set(DUSTUP_TEST_TARGET ${name} PARENT_SCOPE)
endfunction()
