# Writes the sample in the stand-in host (HOST, run through EMULATOR when set) and plays its
# lights sequence with --grey, one frame an image: with clip 1 alone the window of daylight
# coming into view changes the mean grey by more than 100 codes from one frame to the next; with
# clip 1 and window 15 no step passes 10 codes. The settings file the host writes beside itself
# is removed afterwards, so later runs of the host see the defaults.
set(dir ${CMAKE_CURRENT_BINARY_DIR}/host-window-sample)
get_filename_component(host_dir ${HOST} DIRECTORY)

# The largest step, in whole codes, of the mean greys the host prints for the settings given.
function(largest_step out)
    execute_process(COMMAND ${EMULATOR} ${HOST} --defaults --dupnum 1 ${ARGN}
                            --grey ${dir}/lights01.hdr
        RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err)
    string(REGEX MATCHALL "mean grey [0-9]+" greys "${text}")
    list(LENGTH greys count)
    if(NOT status STREQUAL "0" OR NOT count EQUAL 60)
        message(FATAL_ERROR "${ARGN}: exit status ${status}, ${count} frames\n${text}${err}")
    endif()
    set(top 0)
    set(last "")
    foreach(grey IN LISTS greys)
        string(REPLACE "mean grey " "" grey "${grey}")
        if(NOT last STREQUAL "")
            math(EXPR step "${grey} - ${last}")
            if(step LESS 0)
                math(EXPR step "0 - ${step}")
            endif()
            if(step GREATER top)
                set(top ${step})
            endif()
        endif()
        set(last ${grey})
    endforeach()
    set(${out} ${top} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${dir})
execute_process(COMMAND ${EMULATOR} ${HOST} --defaults --sample ${dir}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "writing the sample: exit status ${status}\n${err}")
endif()
largest_step(clipped --clip 1)
largest_step(steady --clip 1 --window 15)
file(REMOVE_RECURSE ${dir})
file(REMOVE ${host_dir}/voravoz_orera.ini)
if(NOT clipped GREATER 100 OR NOT steady LESS 10)
    message(FATAL_ERROR "largest steps: ${clipped} with clip 1, ${steady} with window 15 too")
endif()
