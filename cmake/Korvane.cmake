# Shared build settings and the helpers that declare one library per area.

# A unity build includes each source, so GCC takes every source for a header
# and warns of each class with a member of a file-local type.
set(KORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  -Wno-subobject-linkage)

if(KORVANE_SANITIZE)
  set(KORVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${KORVANE_SANITIZER_FLAGS})
  add_link_options(${KORVANE_SANITIZER_FLAGS})
  # Sanitized executables are mostly relocations and debug sections (about
  # half a gigabyte each); packed relocations and compressed debug sections
  # make the test build a third smaller, so it fits beside everything else.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" KORVANE_LINKER_PACKS_RELOCATIONS)
  if(KORVANE_LINKER_PACKS_RELOCATIONS)
    add_link_options(LINKER:-z,pack-relative-relocs)
  endif()
  check_linker_flag(CXX "LINKER:--compress-debug-sections=zlib" KORVANE_LINKER_COMPRESSES_DEBUG)
  if(KORVANE_LINKER_COMPRESSES_DEBUG)
    add_link_options(LINKER:--compress-debug-sections=zlib)
  endif()
endif()
if(KORVANE_SANITIZE_THREADS)
  if(KORVANE_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# korvane_add_tests(<executable> <environment>): the GoogleTest executable's
# tests for CTest. With KORVANE_TEST_CASES_APART each case is a CTest test run in
# a process of its own; otherwise the executable is one CTest test and runs its
# cases in one process, which spares a sanitizer build's start-up per case (most
# of the suite's time).
#
# An executable given APART has its cases run apart in any build: cases that
# are long on their own, so that the runner spreads them over its processes.
#
# Every run leaves a JUnit-style XML report per executable in
# <build>/test-results/ (GoogleTest picks a fresh name when one exists), which
# scripts/test-summary.sh counts.
function(korvane_add_tests target environment)
  cmake_parse_arguments(TESTS "APART" "" "" ${ARGN})
  list(APPEND environment "GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/")
  if(KORVANE_TEST_CASES_APART OR TESTS_APART)
    # Listing a sanitizer build's tests can take seconds on a busy machine.
    # Each case writes its report under its own name: cases of one executable
    # running at once would otherwise pick the same fresh name and overwrite
    # each other's reports.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      XML_OUTPUT_DIR ${CMAKE_BINARY_DIR}/test-results
      PROPERTIES ENVIRONMENT "${environment}")
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# An area is a static library unless BUILD_SHARED_LIBS is set, as the test
# build sets it: a sanitized area is mostly the sanitizers' records of its
# code, and each of the test build's many executables would otherwise carry
# its own copy of every area below it (some fifteen gigabytes in all, where
# shared they take four). The programs the package installs are linked whole
# in either build (korvane_link_program), so that what the tests run and what
# the package holds is the program as released: one file that loads none of
# this build's libraries.
#
# korvane_add_linked_in(<target> <include root> <deps>...): in a shared build,
# <target>_linked_in, which puts <target>'s own objects into what links it,
# and through its dependencies theirs.
function(korvane_add_linked_in target root)
  if(NOT BUILD_SHARED_LIBS)
    return()
  endif()
  add_library(${target}_linked_in INTERFACE)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_sources(${target}_linked_in INTERFACE $<TARGET_OBJECTS:${target}>)
  endif()
  target_include_directories(${target}_linked_in INTERFACE ${root})
  foreach(dep ${ARGN})
    target_link_libraries(${target}_linked_in INTERFACE
      $<IF:$<TARGET_EXISTS:${dep}_linked_in>,${dep}_linked_in,${dep}>)
  endforeach()
endfunction()

# korvane_link_program(<executable> <areas>...): links a program the package
# installs with the areas it runs, in every build from their objects.
function(korvane_link_program target)
  foreach(area ${ARGN})
    if(BUILD_SHARED_LIBS)
      target_link_libraries(${target} PRIVATE ${area}_linked_in)
    else()
      target_link_libraries(${target} PRIVATE ${area})
    endif()
  endforeach()
endfunction()

# korvane_area(TARGET <name> ROOT <include root> [DIR <folder>] [DEPS ...] [TEST_DEPS ...]
#              [CASES_APART <test folder> ...])
#
# Declares the static library of one area from the .cpp files of its folder, and,
# when the folder has a tests/ folder, its GoogleTest executables (see below).
# Sources are globbed so that adding a file to an area needs no edit here.
#
# The presets compile each target as a unity build: a few sources per
# translation unit, so the standard, JSON, fmt, Qt and GoogleTest headers and
# the containers of our records are parsed and generated once per batch rather
# than once per file. A source's file-local helpers must therefore have names of
# their own in its area, and each test file keeps its helpers in a namespace
# named after the file.
function(korvane_area)
  cmake_parse_arguments(AREA "" "TARGET;ROOT;DIR" "DEPS;TEST_DEPS;CASES_APART" ${ARGN})
  if(NOT AREA_DIR)
    set(AREA_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB area_sources CONFIGURE_DEPENDS ${AREA_DIR}/*.cpp ${AREA_DIR}/internal/*.cpp)
  file(GLOB area_headers CONFIGURE_DEPENDS ${AREA_DIR}/*.h ${AREA_DIR}/internal/*.h)
  if(area_sources)
    add_library(${AREA_TARGET} ${area_sources} ${area_headers})
    target_include_directories(${AREA_TARGET} PUBLIC ${AREA_ROOT})
    target_link_libraries(${AREA_TARGET} PUBLIC ${AREA_DEPS})
    target_compile_options(${AREA_TARGET} PRIVATE ${KORVANE_WARNINGS})
  else()
    add_library(${AREA_TARGET} INTERFACE)
    target_include_directories(${AREA_TARGET} INTERFACE ${AREA_ROOT})
    target_link_libraries(${AREA_TARGET} INTERFACE ${AREA_DEPS})
  endif()
  korvane_add_linked_in(${AREA_TARGET} ${AREA_ROOT} ${AREA_DEPS})

  if(KORVANE_BUILD_TESTS AND EXISTS ${AREA_DIR}/tests)
    # What the area's test executables share (fixtures, fakes, a main) lives
    # in tests/common/ and is linked into each of them.
    file(GLOB support_sources CONFIGURE_DEPENDS ${AREA_DIR}/tests/common/*.cpp)
    set(support_target)
    if(support_sources)
      set(support_target ${AREA_TARGET}_test_support)
      add_library(${support_target} STATIC ${support_sources})
      target_link_libraries(${support_target} PUBLIC ${AREA_TARGET} ${AREA_TEST_DEPS}
        korvane_testing GTest::gmock GTest::gtest)
      target_compile_options(${support_target} PRIVATE ${KORVANE_WARNINGS})
    endif()
    # tests/*.cpp is the area's test executable; each other folder of tests/
    # is one more, named after it, so that an area whose tests grow keeps
    # every executable well inside the test runner's time limit.
    set(test_groups "")
    file(GLOB test_sources CONFIGURE_DEPENDS ${AREA_DIR}/tests/*.cpp)
    if(test_sources)
      list(APPEND test_groups ".")
    endif()
    file(GLOB test_folders LIST_DIRECTORIES true ${AREA_DIR}/tests/*)
    foreach(folder ${test_folders})
      get_filename_component(group ${folder} NAME)
      if(IS_DIRECTORY ${folder} AND NOT group STREQUAL "common")
        list(APPEND test_groups ${group})
      endif()
    endforeach()
    foreach(group ${test_groups})
      file(GLOB group_sources CONFIGURE_DEPENDS ${AREA_DIR}/tests/${group}/*.cpp)
      if(NOT group_sources)
        continue()
      endif()
      if(group STREQUAL ".")
        set(test_target ${AREA_TARGET}_tests)
      else()
        set(test_target ${AREA_TARGET}_${group}_tests)
      endif()
      add_executable(${test_target} ${group_sources})
      # The support library's own main, if it has one, comes first.
      target_link_libraries(${test_target} PRIVATE ${support_target} ${AREA_TARGET}
        ${AREA_TEST_DEPS} korvane_testing GTest::gmock GTest::gtest_main)
      target_include_directories(${test_target} PRIVATE ${AREA_DIR}/tests)
      target_compile_options(${test_target} PRIVATE ${KORVANE_WARNINGS})
      set(apart)
      if(group IN_LIST AREA_CASES_APART)
        set(apart APART)
      endif()
      korvane_add_tests(${test_target}
        "QT_QPA_PLATFORM=offscreen;KORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${apart})
    endforeach()
  endif()
endfunction()

# korvane_kit_area(<folder> [DEPS ...] [TEST_DEPS ...]): an area of the kit,
# target korvane_kit_<folder>, included as "<folder>/Header.h".
function(korvane_kit_area name)
  korvane_area(TARGET korvane_kit_${name} ROOT ${PROJECT_SOURCE_DIR}/kit
    DIR ${PROJECT_SOURCE_DIR}/kit/${name} ${ARGN})
endfunction()
