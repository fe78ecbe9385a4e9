# Build rules shared by every part of the tree.
#
# Firmware code (lib/, targets/, applications/) is what the chip runs: it is
# compiled without exceptions or RTTI, without fortified libc calls (the print
# glue wraps printf and friends, which _FORTIFY_SOURCE would rewrite), and
# with its sections split as for a linker script.

set(FW_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

function(fw_target_clean_flags target)
  target_compile_options(${target} PRIVATE
    -ffunction-sections -fdata-sections
    -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=0
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>)
  fw_fuzz_instrument(${target})
endfunction()

# fw_fuzz_instrument(target...): libFuzzer's coverage for the targets'
# code in the fuzzing build (FW_FUZZ); nothing otherwise.
function(fw_fuzz_instrument)
  if(FW_FUZZ)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

# Common body of the library helpers below.
function(_fw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_INCLUDE;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  target_compile_options(${name} PRIVATE ${FW_WARNINGS})
endfunction()

# fw_firmware_library(name SOURCES... [PUBLIC_INCLUDE dir...] [LINK lib...])
# defines a firmware library: target-clean flags and our warnings.
# In the chip build (preset m4) every such library joins the build and its
# size report, with the warnings as errors.
function(fw_firmware_library name)
  _fw_library(${name} ${ARGN})
  fw_target_clean_flags(${name})
  if(FW_TARGET_CHIP)
    target_compile_options(${name} PRIVATE -Werror)
    set_property(GLOBAL APPEND PROPERTY FW_FIRMWARE_LIBRARIES ${name})
  endif()
endfunction()

# fw_host_library(name ...): simulation, platform stand-ins, host tools and
# test helpers. Host facilities are allowed here.
function(fw_host_library name)
  _fw_library(${name} ${ARGN})
endfunction()

# fw_gtest(name SOURCES... LINK...) builds a test binary; every test case
# becomes its own ctest entry and so runs in a process of its own.
include(GoogleTest)
function(fw_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${FW_WARNINGS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()

# fw_benchmark(name SOURCES... LINK...) builds a Google Benchmark binary
# under bench/; benchmarks are never run as tests.
function(fw_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, in name order.
# Folders declare their own targets; linking resolves across folders, so
# order carries no meaning.
function(fw_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
