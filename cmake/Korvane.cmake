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
# Every run leaves a JUnit-style XML report per executable in
# <build>/test-results/ (GoogleTest picks a fresh name when one exists), which
# scripts/test-summary.sh counts.
function(korvane_add_tests target environment)
  list(APPEND environment "GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/")
  if(KORVANE_TEST_CASES_APART)
    # Listing a sanitizer build's tests can take seconds on a busy machine.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "${environment}")
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# korvane_area(TARGET <name> ROOT <include root> [DIR <folder>] [DEPS ...] [TEST_DEPS ...])
#
# Declares the static library of one area from the .cpp files of its folder, and,
# when the folder has a tests/ folder, one GoogleTest executable for the area.
# Sources are globbed so that adding a file to an area needs no edit here.
#
# The presets compile each target as a unity build: a few sources per
# translation unit, so the standard, JSON, fmt, Qt and GoogleTest headers and
# the containers of our records are parsed and generated once per batch rather
# than once per file. A source's file-local helpers must therefore have names of
# their own in its area, and each test file keeps its helpers in a namespace
# named after the file.
function(korvane_area)
  cmake_parse_arguments(AREA "" "TARGET;ROOT;DIR" "DEPS;TEST_DEPS" ${ARGN})
  if(NOT AREA_DIR)
    set(AREA_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB area_sources CONFIGURE_DEPENDS ${AREA_DIR}/*.cpp ${AREA_DIR}/internal/*.cpp)
  file(GLOB area_headers CONFIGURE_DEPENDS ${AREA_DIR}/*.h ${AREA_DIR}/internal/*.h)
  if(area_sources)
    add_library(${AREA_TARGET} STATIC ${area_sources} ${area_headers})
    target_include_directories(${AREA_TARGET} PUBLIC ${AREA_ROOT})
    target_link_libraries(${AREA_TARGET} PUBLIC ${AREA_DEPS})
    target_compile_options(${AREA_TARGET} PRIVATE ${KORVANE_WARNINGS})
  else()
    add_library(${AREA_TARGET} INTERFACE)
    target_include_directories(${AREA_TARGET} INTERFACE ${AREA_ROOT})
    target_link_libraries(${AREA_TARGET} INTERFACE ${AREA_DEPS})
  endif()

  if(KORVANE_BUILD_TESTS AND EXISTS ${AREA_DIR}/tests)
    file(GLOB test_sources CONFIGURE_DEPENDS ${AREA_DIR}/tests/*.cpp)
    if(test_sources)
      set(test_target ${AREA_TARGET}_tests)
      add_executable(${test_target} ${test_sources})
      target_link_libraries(${test_target} PRIVATE ${AREA_TARGET} ${AREA_TEST_DEPS}
        korvane_testing GTest::gmock GTest::gtest_main)
      target_compile_options(${test_target} PRIVATE ${KORVANE_WARNINGS})
      korvane_add_tests(${test_target}
        "QT_QPA_PLATFORM=offscreen;KORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endif()
  endif()
endfunction()

# korvane_kit_area(<folder> [DEPS ...] [TEST_DEPS ...]): an area of the kit,
# target korvane_kit_<folder>, included as "<folder>/Header.h".
function(korvane_kit_area name)
  korvane_area(TARGET korvane_kit_${name} ROOT ${PROJECT_SOURCE_DIR}/kit
    DIR ${PROJECT_SOURCE_DIR}/kit/${name} ${ARGN})
endfunction()
