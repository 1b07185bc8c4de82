# Cross build for 64-bit Windows with the MinGW-w64 tool chain:
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests run under Wine (see WineEmulator.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix compilers: their C++ library has std::thread and std::mutex, which GoogleTest needs;
# the default (win32 threads) variant lacks them.
set(QEN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QEN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QEN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QEN_MINGW_TRIPLET}-windres)

# Libraries, headers and packages come from the target's tree only; programs run during the build
# are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${QEN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs must run on a Windows machine without MinGW: libgcc, libstdc++ and the threads
# library are linked in, only system DLLs are imported. Beside Qt's DLLs (the window, and Qt itself)
# every module shares one C++ runtime instead: its DLLs ship with the program.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QEN_MINGW_SHARED_RUNTIME)
if(NOT QEN_MINGW_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()
