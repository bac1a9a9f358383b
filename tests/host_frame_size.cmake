# Plays a header-only file of WIDTH x HEIGHT pixels in the stand-in host (HOST, run through
# EMULATOR when set) and requires the message EXPECT and exit status 1: a frame the host cannot
# hold is that file's failure, never an abort.
set(clip ${CMAKE_CURRENT_BINARY_DIR}/host-${WIDTH}x${HEIGHT}.hdr)
file(WRITE ${clip} "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y ${HEIGHT} +X ${WIDTH}\n")
execute_process(COMMAND ${EMULATOR} ${HOST} --out ${CMAKE_CURRENT_BINARY_DIR} ${clip}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE ${clip})
if(NOT status STREQUAL "1" OR NOT out MATCHES "${EXPECT}")
    message(FATAL_ERROR "exit status ${status}, expected 1 and /${EXPECT}/\n${out}${err}")
endif()
