# Cross toolchain: 32-bit Windows (i686) with MinGW-w64, win32 thread model.
# The programs are single-threaded: the win32 model's runtime brings no
# thread library (the posix model links winpthread, which imports
# GetTickCount64 and so cannot start on Windows XP) and less code.
# GoogleTest builds with it too (tests/gtest-port, its one use of std::mutex
# replaced).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER  ${MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
