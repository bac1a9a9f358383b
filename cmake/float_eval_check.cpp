// Compiled into every target that does float arithmetic (cmake/float_arithmetic.cmake).
#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0,
              "float and double expressions must round to their own width (SSE, not x87)");
