# Cross-builds the programs and their unit tests for 64-bit ARM Linux with
# Debian's g++-aarch64-linux-gnu. Tests run under qemu-aarch64 (qemu-user)
# through CMAKE_CROSSCOMPILING_EMULATOR, on an emulated processor with every
# extension qemu knows (-cpu max).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ATM_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(ATM_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ATM_QEMU};-cpu;max;-L;/usr/aarch64-linux-gnu)
endif()
