# Runs the version stamp without git, and with git but without metadata,
# and checks that the record falls back to its fixed values.
#   -DSTAMP_SCRIPT=... -DWORK_DIR=... -DGIT_EXECUTABLE=...
function(check_case name git env_args)
  set(out "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${out}")
  file(MAKE_DIRECTORY "${out}/source")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env_args}
            ${CMAKE_COMMAND} "-DSOURCE_DIR=${out}/source" "-DOUTPUT_DIR=${out}"
            "-DGIT_EXECUTABLE=${git}" -DPINNED=OFF -P "${STAMP_SCRIPT}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the stamp failed (${rc})")
  endif()
  file(READ "${out}/build_info.txt" text)
  set(pattern "^git_hash=00000000\ngit_branch=unknown\nbuild_date=[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\nversion=r0\nbuild_is_dirty=false\ngit_origin=unknown\n$")
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: unexpected build info:\n${text}")
  endif()
  file(READ "${out}/include/version/build_info.h" header)
  if(NOT header MATCHES "#define VERSION_BUILD_GIT_HASH \"00000000\"")
    message(FATAL_ERROR "${name}: unexpected header:\n${header}")
  endif()
endfunction()

check_case(no_git "" "GIT_DIR=/nonexistent")
if(GIT_EXECUTABLE)
  check_case(no_metadata "${GIT_EXECUTABLE}" "GIT_DIR=${WORK_DIR}/no_metadata/source/.git")
endif()
message(STATUS "version stamp falls back without git metadata")
