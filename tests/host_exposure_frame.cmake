# Plays two files in the stand-in host (HOST, run through EMULATOR when set) with --exposure 1 and
# a fixed --upper: a scene, and the same scene with every value halved and an EXPOSURE=0.5 line.
# Their frames must be the same bytes; with --exposure 0 they must differ. Four pixels a row take
# the flat form, whose bytes are written here as text: mantissas, then the exponent byte ('E' is
# 69, one stop above 'D'). The settings file is removed afterwards, so later runs of the host see
# the defaults.
set(dir ${CMAKE_CURRENT_BINARY_DIR}/host-exposure-frame)
get_filename_component(host_dir ${HOST} DIRECTORY)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
file(WRITE ${dir}/scene.hdr
    "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\naBcDxYzEMnOD~!sE0a9DKkKEz#qD5T]E")
file(WRITE ${dir}/halved.hdr
    "#?RADIANCE\nEXPOSURE=0.5\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\naBcCxYzDMnOC~!sD0a9CKkKDz#qC5T]D")

# Writes the first frame of clip with the settings given as ${dir}/${name}/<stem>_000000.bmp.
function(frame name clip)
    execute_process(COMMAND ${EMULATOR} ${HOST} --defaults ${ARGN} --out ${dir}/${name}
                            ${dir}/${clip}.hdr 0
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "${name}: exit status ${status}\n${out}${err}")
    endif()
endfunction()

# Whether two frames hold the same bytes.
function(same_frames out first second)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
        RESULT_VARIABLE differ)
    if(differ STREQUAL "0")
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

foreach(exposure 1 0)
    file(MAKE_DIRECTORY ${dir}/on${exposure})
    frame(on${exposure} scene --exposure ${exposure} --upper 1.5e-16)
    frame(on${exposure} halved --exposure ${exposure} --upper 1.5e-16)
    same_frames(same_${exposure} ${dir}/on${exposure}/scene_000000.bmp
                ${dir}/on${exposure}/halved_000000.bmp)
endforeach()
file(REMOVE_RECURSE ${dir})
file(REMOVE ${host_dir}/voravoz_orera.ini)
if(NOT same_1 OR same_0)
    message(FATAL_ERROR "frames alike with exposure 1: ${same_1}, with exposure 0: ${same_0}")
endif()
