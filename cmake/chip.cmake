# The chip build (preset m4): every firmware library (each
# fw_firmware_library in lib/, targets/ and applications/) and the
# third-party libraries it calls, compiled for the Cortex-M4F with warnings
# as errors, against the headers of the platform interfaces: the kernel
# with a chip port of our own (platform/kernel/port/m4), the core's
# registers, the chip's register map, the vendor SDK, NVM3 and the flash.
# The platform's simulation halves and stand-in sources are not built here:
# on the chip the vendor supplies them. No image is linked; the build ends
# with a size report per library (build/m4/size_report.txt).

add_compile_definitions(VUNO_TARGET_CHIP)

# The platform interfaces as header-only targets under the names the
# firmware links.
function(fw_chip_interface name)
  add_library(${name} INTERFACE)
  foreach(dir IN LISTS ARGN)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/${dir})
  endforeach()
endfunction()
fw_chip_interface(vcore platform/cortex_m4/include)
fw_chip_interface(kernel platform/kernel/include platform/kernel/port/m4)
target_link_libraries(kernel INTERFACE vcore)
fw_chip_interface(siwx917_regs platform/siwx917/include)
fw_chip_interface(wiseconnect_headers platform/wiseconnect/include)
fw_chip_interface(wiseconnect platform/wiseconnect/include)
fw_chip_interface(flash platform/flash/include)
fw_chip_interface(nvm3 platform/nvm3/include)
target_link_libraries(nvm3 INTERFACE flash)
# The Matter SDK: one include folder per module.
file(GLOB matter_sdk_includes LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/platform/matter_sdk/*/include)
fw_chip_interface(matter_sdk ${matter_sdk_includes})
# TinyCrypt's micro-ECC interface (the chip's comes with the Matter SDK).
fw_chip_interface(tinycrypt platform/tinycrypt/include)
# A new platform interface that firmware links gets its line here: the
# platform folders themselves are not configured for the chip.

foreach(folder lib targets applications)
  add_subdirectory(${folder})
endforeach()

# The size report: text, data and bss of each firmware library (the sum over
# its objects), after every library has been built.
function(fw_chip_size_report)
  get_property(libraries GLOBAL PROPERTY FW_FIRMWARE_LIBRARIES)
  list(APPEND libraries lwip mbedtls)
  set(archives)
  foreach(library IN LISTS libraries)
    list(APPEND archives "${library}=$<TARGET_FILE:${library}>")
  endforeach()
  add_custom_target(size_report ALL
    COMMAND ${CMAKE_COMMAND} -DSIZE_TOOL=${FW_SIZE_TOOL} -DOUTPUT=${CMAKE_BINARY_DIR}/size_report.txt
            "-DARCHIVES=${archives}" -P ${PROJECT_SOURCE_DIR}/cmake/size_report.cmake
    DEPENDS ${libraries}
    COMMENT "Size report per firmware library"
    VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL fw_chip_size_report)
