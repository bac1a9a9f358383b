# Cross-compiles the 32-bit product for i686 Windows with Debian's mingw-w64. The SSE arithmetic
# the output depends on is set on the targets (cmake/float_arithmetic.cmake), not here.
set(MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Tests and tools run under Wine's 32-bit loader: by the kernel itself where it runs 32-bit code,
# on qemu user-mode emulation where it does not (scripts/setup_wine32.sh sets up either route).
# scripts/wine_run.sh starts them, once more when Wine failed to start one.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine_run.sh
    /usr/lib/wine/wine)
