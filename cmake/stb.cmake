# stb_image and stb_image_write (Debian's libstb-dev: the headers under stb/, and libstb, which
# holds their code): the independent decoder that the peer tests compare frames with and that the
# decoder benchmark times. Native builds only. Found, they are the target stb_image. Not found,
# the peer tests and the decoder benchmark are left out, with a warning that says so, and
# everything else builds. STB_INCLUDE_DIR (the folder that holds stb/) and STB_LIBRARY point the
# search elsewhere.
if(CMAKE_CROSSCOMPILING)
    return()
endif()
find_path(STB_INCLUDE_DIR stb/stb_image.h DOC "The folder that holds stb/stb_image.h (libstb-dev)")
find_library(STB_LIBRARY stb DOC "libstb, the code of stb's headers (libstb-dev)")
if(EXISTS "${STB_INCLUDE_DIR}/stb/stb_image.h" AND EXISTS "${STB_INCLUDE_DIR}/stb/stb_image_write.h"
   AND EXISTS "${STB_LIBRARY}")
    add_library(stb_image INTERFACE IMPORTED)
    target_include_directories(stb_image INTERFACE "${STB_INCLUDE_DIR}")
    target_link_libraries(stb_image INTERFACE "${STB_LIBRARY}")
else()
    message(WARNING "stb_image not found (headers: ${STB_INCLUDE_DIR}, library: ${STB_LIBRARY}): "
        "the peer tests (tests/hdr/peer_test.cpp) and the decoder benchmark (bench/decode_bench) "
        "are left out. Install libstb-dev (scripts/setup.sh does), or set STB_INCLUDE_DIR and "
        "STB_LIBRARY, and configure again.")
endif()
