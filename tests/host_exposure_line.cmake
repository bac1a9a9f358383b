# Plays a one-pixel image in the stand-in host (HOST, run through EMULATOR when set) with
# --defaults --exposure 7: the settings file the module loads beside the host must then hold
# exposure's text as given and none of the other keys. The file is removed afterwards, so later
# runs of the host see the defaults.
set(clip ${CMAKE_CURRENT_BINARY_DIR}/host-exposure.hdr)
get_filename_component(host_dir ${HOST} DIRECTORY)
set(ini ${host_dir}/voravoz_orera.ini)
# Width 1 takes the flat form: one pixel of four printable bytes.
file(WRITE ${clip} "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\nABCD")
execute_process(COMMAND ${EMULATOR} ${HOST} --defaults --exposure 7 --grey ${clip}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${ini} settings)
file(REMOVE ${clip} ${ini})
if(NOT status STREQUAL "0" OR NOT settings MATCHES "^\\[settings\\]\r?\nexposure=7\r?\n$")
    message(FATAL_ERROR "exit status ${status}, settings file:\n${settings}\n${out}${err}")
endif()
