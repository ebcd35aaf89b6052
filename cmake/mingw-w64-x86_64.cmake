# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers.
# The posix thread model is the one whose runtime has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VX20_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VX20_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VX20_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VX20_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the compiler's own tree and from the sysroot
# this build makes for itself (GoogleTest, CLI11); never from the host's /usr, whose glibc
# headers would be taken for Windows ones. Programs (moc, wine...) are the host's.
if(NOT VX20_WINDOWS_SYSROOT)
    set(VX20_WINDOWS_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${VX20_MINGW_TRIPLE} ${VX20_WINDOWS_SYSROOT})
set(CMAKE_PREFIX_PATH ${VX20_WINDOWS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and GoogleTest's discovery of their cases) run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
