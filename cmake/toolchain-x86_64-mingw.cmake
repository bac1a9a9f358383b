# Cross-compiles the x86_64 twin, which Wine can run here, with Debian's mingw-w64.
set(MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Tests and tools run under Wine; wine64 itself, since the wine launcher may pick the 32-bit loader.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
