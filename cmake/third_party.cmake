# Third-party libraries compiled from the Debian source packages that
# scripts/setup unpacks into .third_party, with our own configuration.

set(FW_THIRD_PARTY_DIR "${CMAKE_SOURCE_DIR}/.third_party" CACHE PATH
    "Unpacked third-party sources (filled by scripts/setup)")

foreach(dir lwip mbedtls benchmark)
  if(NOT EXISTS "${FW_THIRD_PARTY_DIR}/${dir}/.fw-version")
    message(FATAL_ERROR "${FW_THIRD_PARTY_DIR}/${dir} is missing: run scripts/setup")
  endif()
endforeach()

# Third-party code is compiled with the firmware's target flags but without
# our warnings: it is not ours to fix.
function(fw_third_party_flags target)
  target_compile_options(${target} PRIVATE -w)
  fw_target_clean_flags(${target})
endfunction()

# --- lwIP -----------------------------------------------------------------
set(LWIP_DIR "${FW_THIRD_PARTY_DIR}/lwip")
file(GLOB lwip_core_srcs "${LWIP_DIR}/src/core/*.c")
file(GLOB lwip_core6_srcs "${LWIP_DIR}/src/core/ipv6/*.c")
file(GLOB lwip_api_srcs "${LWIP_DIR}/src/api/*.c")
add_library(lwip STATIC
  ${lwip_core_srcs} ${lwip_core6_srcs} ${lwip_api_srcs}
  "${LWIP_DIR}/src/netif/ethernet.c")
target_include_directories(lwip SYSTEM PUBLIC
  "${CMAKE_SOURCE_DIR}/targets/t3x/lwip/include"
  "${LWIP_DIR}/src/include")
fw_third_party_flags(lwip)

# --- mbedTLS --------------------------------------------------------------
set(MBEDTLS_DIR "${FW_THIRD_PARTY_DIR}/mbedtls")
file(GLOB mbedtls_srcs "${MBEDTLS_DIR}/library/*.c")
list(FILTER mbedtls_srcs EXCLUDE REGEX "/(net_sockets|timing|psa_its_file)\\.c$")
add_library(mbedtls STATIC ${mbedtls_srcs})
target_include_directories(mbedtls SYSTEM PUBLIC
  "${CMAKE_SOURCE_DIR}/targets/t3x/mbedtls/include"
  "${MBEDTLS_DIR}/include")
target_include_directories(mbedtls PRIVATE "${MBEDTLS_DIR}/library")
target_compile_definitions(mbedtls PUBLIC MBEDTLS_CONFIG_FILE="fw_mbedtls_config.h")
fw_third_party_flags(mbedtls)

# The chip build needs only the firmware's libraries.
if(FW_TARGET_CHIP)
  return()
endif()

# --- GoogleTest (Debian's googletest sources, compiled 32-bit here) -------
set(FW_GOOGLETEST_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory("${FW_GOOGLETEST_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

# --- Google Benchmark (Debian's source package) ----------------------------
set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "" FORCE)
# Debian's package reads its version from git, which an unpacked source lacks.
set(GIT_VERSION "0.0.0")
add_subdirectory("${FW_THIRD_PARTY_DIR}/benchmark" "${CMAKE_BINARY_DIR}/benchmark" EXCLUDE_FROM_ALL SYSTEM)
