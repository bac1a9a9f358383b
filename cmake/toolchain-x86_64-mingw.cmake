# Cross-compiles the x86_64 twin with Debian's mingw-w64: the same sources as the product, run
# by wine64 at the processor's speed on every machine, so its tests take a minute even where the
# product's are emulated and take several.
set(MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Tests and tools run under wine64 itself (the wine launcher may pick the 32-bit loader), started
# by scripts/wine_run.sh, once more when Wine failed to start one.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine_run.sh
    /usr/lib/wine/wine64)
