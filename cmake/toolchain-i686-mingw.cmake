# Cross-compiles the 32-bit product for i686 Windows with Debian's mingw-w64.
set(MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# The tone mapping's output depends on rounding each step to float or double exactly; the x87
# unit keeps extended precision between steps, so do the arithmetic in SSE registers as the
# x86_64 build does.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
