# Runs tablegen into OUT_DIR and compares every image with REFERENCE_DIR.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(COMMAND "${TABLEGEN}" "${OUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "tablegen failed: ${result}")
endif()
foreach(image TransistorBOutput.dat TransistorCOutput.dat TABBDOutput.dat)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT_DIR}/${image}" "${REFERENCE_DIR}/${image}"
        RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${image} differs from the committed image: run the regenerate_tables target")
    endif()
endforeach()
