# Frames depend on every float and double step being rounded to its own width, as in the
# tone mapping. The x87 unit of i686 keeps extended precision between steps, so targets that do
# such arithmetic link float_arithmetic: SSE registers on i686 (target options come after any
# CMAKE_<LANG>_FLAGS a user passes, so they cannot be dropped), and a compiled check in each of
# those targets that fails the build if float expressions are still evaluated wider.
# A fused multiply-add rounds once where a product and a sum round twice: the compilers fuse
# wherever the instruction is available (a function compiled for a wider processor, a -march
# flag), so contraction is off in every build.
add_library(float_arithmetic INTERFACE)
target_compile_options(float_arithmetic INTERFACE -ffp-contract=off)
# 32-bit x86: i686 when cross-compiling, x86 (or AMD64 under WOW64) in a 32-bit Windows shell.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86|AMD64)$")
    target_compile_options(float_arithmetic INTERFACE -msse2 -mfpmath=sse)
endif()
target_sources(float_arithmetic INTERFACE ${CMAKE_CURRENT_LIST_DIR}/float_eval_check.cpp)
