# Writes the build-info files the version record and host tools read.
#
# Run with cmake -P at every build. Inputs (-D):
#   SOURCE_DIR      the source tree whose git metadata fills the record
#   OUTPUT_DIR      where include/version/build_info.h and build_info.txt go
#   GIT_EXECUTABLE  git, or empty/NOTFOUND
#   PINNED          ON: take every field from PIN_GIT_HASH, PIN_GIT_BRANCH,
#                   PIN_BUILD_DATE, PIN_VERSION, PIN_DIRTY, PIN_GIT_ORIGIN
# Files are rewritten only when their content changes, so an unchanged
# revision rebuilds nothing.
cmake_minimum_required(VERSION 3.25)

function(git_query out)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" --no-optional-locks ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    set(${out} "${text}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

if(PINNED)
  set(git_hash "${PIN_GIT_HASH}")
  set(git_branch "${PIN_GIT_BRANCH}")
  set(build_date "${PIN_BUILD_DATE}")
  set(release "${PIN_VERSION}")
  set(dirty "${PIN_DIRTY}")
  set(git_origin "${PIN_GIT_ORIGIN}")
else()
  # Without git metadata (an exported tree, no git installed) the record
  # says so with fixed values.
  set(git_hash "00000000")
  set(git_branch "unknown")
  set(release "r0")
  set(dirty OFF)
  set(git_origin "unknown")
  # The build day; SOURCE_DATE_EPOCH, when set, fixes it.
  string(TIMESTAMP build_date "%Y-%m-%d" UTC)

  if(GIT_EXECUTABLE AND EXISTS "${GIT_EXECUTABLE}")
    git_query(head rev-parse --verify HEAD)
    if(head MATCHES "^[0-9a-f]+$")
      string(SUBSTRING "${head}" 0 8 git_hash)
      git_query(branch rev-parse --abbrev-ref HEAD)
      if(NOT branch STREQUAL "")
        set(git_branch "${branch}")
      endif()
      # The release number counts the commits up to this one.
      git_query(count rev-list --count HEAD)
      if(count MATCHES "^[0-9]+$")
        set(release "r${count}")
      endif()
      git_query(changes status --porcelain --untracked-files=no)
      if(NOT changes STREQUAL "")
        set(dirty ON)
      endif()
      git_query(origin config --get remote.origin.url)
      if(NOT origin STREQUAL "")
        set(git_origin "${origin}")
      endif()
    endif()
  endif()
endif()

if(dirty)
  set(dirty_number 1)
  set(dirty_word true)
else()
  set(dirty_number 0)
  set(dirty_word false)
endif()

# C string literal content: backslashes and quotes escaped.
function(c_escape out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
foreach(field git_hash git_branch build_date release git_origin)
  c_escape(c_${field} "${${field}}")
endforeach()

set(header "// Generated at every build by lib/version/cmake/version_stamp.cmake.
// The build's identity: firmware and host tools read the same values.
#pragma once

#define VERSION_BUILD_GIT_HASH \"${c_git_hash}\"
#define VERSION_BUILD_GIT_BRANCH \"${c_git_branch}\"
#define VERSION_BUILD_DATE \"${c_build_date}\"
#define VERSION_BUILD_VERSION \"${c_release}\"
#define VERSION_BUILD_IS_DIRTY ${dirty_number}
#define VERSION_BUILD_GIT_ORIGIN \"${c_git_origin}\"
")
set(text "git_hash=${git_hash}
git_branch=${git_branch}
build_date=${build_date}
version=${release}
build_is_dirty=${dirty_word}
git_origin=${git_origin}
")

function(write_if_changed path content)
  set(scratch "${path}.new")
  file(WRITE "${scratch}" "${content}")
  file(COPY_FILE "${scratch}" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${scratch}")
endfunction()
file(MAKE_DIRECTORY "${OUTPUT_DIR}/include/version")
write_if_changed("${OUTPUT_DIR}/include/version/build_info.h" "${header}")
write_if_changed("${OUTPUT_DIR}/build_info.txt" "${text}")
