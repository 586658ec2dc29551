# Cross-building for Windows with Debian's mingw-w64 toolchain, posix thread model. The
# including file sets NOTICE_MINGW_TRIPLE (x86_64-w64-mingw32 or i686-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${NOTICE_MINGW_ARCH})
set(CMAKE_C_COMPILER ${NOTICE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NOTICE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NOTICE_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NOTICE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The runtimes linked in, so that an .exe needs nothing beside it but the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
