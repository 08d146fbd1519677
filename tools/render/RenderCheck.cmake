# Runs rm4812_render against the built VST3 bundle:
#  - with the compressor off, a rendered file passed through again comes back
#    bit for bit (the plug-in leaves bypassed audio untouched);
#  - each circuit type renders a clean (finite, no subnormal), audible file.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")

function(render out)
    execute_process(COMMAND "${RENDER}" --plugin "${PLUGIN}" --out "${OUT_DIR}/${out}" ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message(STATUS "${output}${errors}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "render ${out} failed (${result})")
    endif()
    set(last_output "${output}" PARENT_SCOPE)
endfunction()

render(dry.wav --signal beat --seconds 1 --on 0)
render(dry-again.wav --in "${OUT_DIR}/dry.wav" --on 0 --block 333)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT_DIR}/dry.wav" "${OUT_DIR}/dry-again.wav"
    RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
    message(FATAL_ERROR "bypassed audio did not come back unchanged")
endif()

foreach(type VCA FET Opto)
    render(${type}.wav --in "${OUT_DIR}/dry.wav" --type ${type} --compressor 0.8 --link 1 --block 256)
    if(NOT last_output MATCHES "unclean=0")
        message(FATAL_ERROR "${type}: unclean output")
    endif()
    if(last_output MATCHES "peak=0 ")
        message(FATAL_ERROR "${type}: silent output")
    endif()
endforeach()

# A wrong option is an error, not a silent default.
execute_process(COMMAND "${RENDER}" --plugin "${PLUGIN}" --out "${OUT_DIR}/x.wav" --type Tube
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
    message(FATAL_ERROR "an unknown type was accepted")
endif()

# A type change while rendering goes through the plug-in's debounce timer on
# its own message thread: the result starts like the first type's render and
# ends differently.
render(sine-vca.wav --signal sine --seconds 1 --type VCA --compressor 0.8)
render(sine-opto.wav --signal sine --seconds 1 --type Opto --compressor 0.8)
render(sine-switch.wav --signal sine --seconds 1 --type VCA --compressor 0.8 --switch-to Opto --switch-at 0.5)
foreach(other sine-vca.wav sine-opto.wav)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT_DIR}/sine-switch.wav" "${OUT_DIR}/${other}"
        RESULT_VARIABLE differ)
    if(differ EQUAL 0)
        message(FATAL_ERROR "the render with a type change equals ${other}")
    endif()
endforeach()
