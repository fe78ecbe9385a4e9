# The chip target: the firmware compiled for the SiWx917's Cortex-M4F core
# with the system's arm-none-eabi toolchain (thumb, hard float, -Os). Only
# the firmware's libraries are built (cmake/chip.cmake); linking an image
# needs the vendor's start-up code and SDK, which are not here.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_AR arm-none-eabi-ar)
set(CMAKE_RANLIB arm-none-eabi-ranlib)
set(FW_SIZE_TOOL arm-none-eabi-size)
# Libraries only: configuration checks must not try to link a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(FW_CPU_FLAGS "-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16")
set(CMAKE_C_FLAGS_INIT "${FW_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${FW_CPU_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "${FW_CPU_FLAGS}")
set(FW_TARGET_CHIP ON)
