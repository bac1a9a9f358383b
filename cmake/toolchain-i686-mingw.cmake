# Cross-compiles for i686 Windows with Debian's mingw-w64. The -posix compilers are needed:
# GoogleTest does not build with the -win32 ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Programs link the runtime statically, so they need no mingw DLL beside them (nor does a user).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The tone mapping's output depends on rounding each step to float or double exactly; the x87
# unit keeps extended precision between steps, so do the arithmetic in SSE registers as the
# x86_64 build does.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
