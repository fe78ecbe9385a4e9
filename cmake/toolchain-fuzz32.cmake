# The fuzzing build: the simulation target's 32-bit x86 program compiled by
# clang, whose libFuzzer and sanitizer runtimes come from Debian's
# clang-14 and libclang-rt-14-dev (with their i386 archives).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-sim32.cmake)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
# i686 as gcc's multilib targets by default. Unlike gcc, clang does not
# inline 64-bit atomics on members that the i386 ABI aligns to 4 bytes: it
# calls libatomic (from g++-multilib) for them.
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_C_STANDARD_LIBRARIES "-latomic" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic" CACHE STRING "")
