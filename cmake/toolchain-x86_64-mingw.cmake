# Cross-compiles the x86_64 twin with Debian's mingw-w64: the same sources as the product, run
# natively by wine64, so its tests take a minute where the emulated product's take several.
set(MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Tests and tools run under wine64 itself: the wine launcher may pick the 32-bit loader.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
