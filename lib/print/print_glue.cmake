# Binding the print glue into a program, for its firmware objects only.
#
#   include(${PROJECT_SOURCE_DIR}/lib/print/print_glue.cmake)
#   fw_link_firmware_with_print_glue(<executable>
#       ROOTS <symbol>...         # where the firmware is entered
#       FIRMWARE <library>...)    # every firmware library it needs
#
# The firmware objects reachable from the ROOTS symbols, taken from the
# listed libraries and the glue as an ordinary link takes archive members,
# are partially linked (ld -r) into one relocatable object,
# <executable>_firmware.o in the caller's build folder, with
# -Wl,--wrap=<name> for every name in PRINT_GLUE_WRAPPED_SYMBOLS. Inside
# that object each reference to a wrapped name is bound to the glue's
# __wrap_<name>; the object then joins the executable's link without any
# wrap flag, so the simulation's own code (virtual chip, world, launcher,
# tests) keeps the host C library's printf, puts and the rest.
#
# List every firmware library the program needs, header-only ones included
# (only their include folders are used), and do not also link them to the
# executable the normal way: that would define their symbols twice. Host
# libraries the firmware calls (the virtual chip) are linked to the
# executable as usual. The executable gets the listed libraries' public
# include folders.
# Each folder that includes this file gets the list below in its own scope.
include_guard(DIRECTORY)

# _write_r, the C library's low-level write, is bound to the SDK hook of
# sl_glue (a crash: nothing in the firmware may write around the glue), so
# a program whose firmware reaches it lists sl_glue among its libraries.
set(PRINT_GLUE_WRAPPED_SYMBOLS
    printf vsnprintf snprintf puts putchar putc fflush fgetc getc getchar
    __assert_func __assert_fail _write_r)
# The runtime library's abort becomes the target's crash (its __wrap_abort
# is the hardware layer's crash hook).
list(APPEND PRINT_GLUE_WRAPPED_SYMBOLS abort)
# Bound outside the image, by the simulated network processor that every
# program with the firmware's crypto layer links: the call that points
# mbedTLS at the M4's heap, so that models allocate from the host
# (platform/wiseconnect/sim/model_heap.cpp). An image without that call is
# not affected.
set(FW_IMAGE_SIMULATION_WRAPPED_SYMBOLS mbedtls_platform_set_calloc_free)

function(fw_link_firmware_with_print_glue executable)
  cmake_parse_arguments(ARG "" "" "ROOTS;FIRMWARE" ${ARGN})
  if(NOT ARG_ROOTS)
    message(FATAL_ERROR "fw_link_firmware_with_print_glue(${executable}): ROOTS names no symbol")
  endif()
  # Kept on the executable, so that another program can link the same image.
  set_target_properties(${executable} PROPERTIES FW_IMAGE_ROOTS "${ARG_ROOTS}" FW_IMAGE_FIRMWARE "${ARG_FIRMWARE}")
  set(libraries ${ARG_FIRMWARE} print_glue)
  list(REMOVE_DUPLICATES libraries)

  set(archives)
  foreach(library IN LISTS libraries)
    target_include_directories(${executable} PRIVATE
      "$<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>")
    # Header-only libraries have no archive; a library not defined yet is
    # taken to be a static one.
    if(TARGET ${library})
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      # An object library's objects are all taken (ahead of the archives,
      # so they win over an archive's default of the same symbols).
      if(type STREQUAL "OBJECT_LIBRARY")
        list(PREPEND archives "$<TARGET_OBJECTS:${library}>")
        continue()
      endif()
    endif()
    list(APPEND archives "$<TARGET_FILE:${library}>")
  endforeach()
  set(link_flags)
  foreach(symbol IN LISTS ARG_ROOTS)
    list(APPEND link_flags "-Wl,--undefined=${symbol}")
  endforeach()
  foreach(symbol IN LISTS PRINT_GLUE_WRAPPED_SYMBOLS FW_IMAGE_SIMULATION_WRAPPED_SYMBOLS)
    list(APPEND link_flags "-Wl,--wrap=${symbol}")
  endforeach()
  separate_arguments(target_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")

  set(object "${CMAKE_CURRENT_BINARY_DIR}/${executable}_firmware.o")
  add_custom_command(OUTPUT "${object}"
    COMMAND ${CMAKE_CXX_COMPILER} ${target_flags} -r -nostdlib -o "${object}" ${link_flags}
            -Wl,--start-group ${archives} -Wl,--end-group
    COMMAND_EXPAND_LISTS
    DEPENDS ${libraries}
    COMMENT "Binding the print glue into the firmware objects of ${executable}"
    VERBATIM)
  set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${executable} PRIVATE "${object}")
endfunction()
