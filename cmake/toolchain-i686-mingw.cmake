# Cross-compiles the 32-bit product for i686 Windows with Debian's mingw-w64. The SSE arithmetic
# the output depends on is set on the targets (cmake/float_arithmetic.cmake), not here.
set(MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Tests and tools run under Wine's 32-bit loader, which runs here on qemu user-mode emulation
# (scripts/setup_wine32.sh makes that work).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
