# Installs this build tree the ways users and packagers do and uninstalls it
# again, in a scratch folder with its own HOME and DESTDIR:
#  - for the user (when this tree has no chosen prefix): the bundles, the app
#    and the menu entry land below HOME, nothing elsewhere, and uninstalling
#    leaves other plug-ins, other programs and files that the install did not
#    write (even inside our own bundle) where they were;
#  - below a prefix given at install time, staged in DESTDIR: the system
#    layout, nothing below HOME, and uninstalling empties the stage;
#  - an artefact that was not built stops the install and is named.
# The build tree's own install manifest is put back afterwards.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DPER_USER=ON|OFF -DDISPLAY_NAME=...
#         -DCOMMAND_NAME=... -DDESKTOP_FILE=... -DVST3_DIR=... -DLV2_DIR=...
#         -DBIN_DIR=... -DDATA_DIR=... (relative to the prefix) -DSTEPS=InstallSteps.cmake
#         -DUNINSTALL=Uninstall.cmake -P InstallCheck.cmake

set(vst3 "${DISPLAY_NAME}.vst3")
set(lv2 "${DISPLAY_NAME}.lv2")
set(vst3_library "${vst3}/Contents/x86_64-linux/${DISPLAY_NAME}.so")
set(manifest "${BUILD_DIR}/install_manifest.txt")

# check(<message> <condition>...): reports the message unless the condition holds.
# Failures are reported and the checks go on, so that the manifest is put back.
function(check message_text)
    if(NOT (${ARGN}))
        message(SEND_ERROR "${message_text}")
    endif()
endfunction()

function(expect_files)
    foreach(file IN LISTS ARGN)
        if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
            message(SEND_ERROR "not installed: ${file}")
        endif()
    endforeach()
endfunction()

function(expect_no_files folder)
    file(GLOB_RECURSE left "${folder}/*")
    if(left)
        message(SEND_ERROR "expected no files below ${folder}, found: ${left}")
    endif()
endfunction()

# file(STRINGS) on a missing file would end the script before the uninstall
# and the manifest's return: expect_files has already named the missing entry.
function(expect_exec entry command)
    if(NOT EXISTS "${entry}")
        return()
    endif()
    file(STRINGS "${entry}" exec REGEX "^Exec=")
    if(NOT exec STREQUAL "Exec=\"${command}\"")
        message(SEND_ERROR "${entry}: expected Exec=\"${command}\", found ${exec}")
    endif()
endfunction()

# Every path in the manifest lies below the given folder.
function(expect_manifest_below folder)
    set(entries "")
    if(EXISTS "${manifest}")
        file(STRINGS "${manifest}" entries)
    endif()
    list(LENGTH entries count)
    if(count EQUAL 0)
        message(SEND_ERROR "the install manifest lists nothing")
    endif()
    foreach(entry IN LISTS entries)
        string(FIND "${entry}" "${folder}/" at)
        if(NOT at EQUAL 0)
            message(SEND_ERROR "installed outside ${folder}: ${entry}")
        endif()
    endforeach()
endfunction()

# The `cmake -E env` argument that stages in the given DESTDIR, or that keeps
# one from the caller's environment out when none is given.
function(destdir_environment out destdir)
    if(destdir)
        set(${out} "DESTDIR=${destdir}" PARENT_SCOPE)
    else()
        set(${out} "--unset=DESTDIR" PARENT_SCOPE)
    endif()
endfunction()

function(run_install out home destdir)
    destdir_environment(staging "${destdir}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${staging} "HOME=${home}"
            "${CMAKE_COMMAND}" --install "${BUILD_DIR}" ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "cmake --install ${ARGN} failed (${result}):\n${output}${errors}")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(run_uninstall destdir)
    destdir_environment(staging "${destdir}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${staging} "${CMAKE_COMMAND}"
            "-DMANIFEST=${manifest}" "-DVST3_BUNDLE=${vst3}" "-DLV2_BUNDLE=${lv2}" -P "${UNINSTALL}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "uninstall failed (${result}):\n${output}${errors}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(saved_manifest "${WORK_DIR}/install_manifest.txt.saved")
if(EXISTS "${manifest}")
    file(COPY_FILE "${manifest}" "${saved_manifest}")
endif()

# --- For the user ------------------------------------------------------------
if(PER_USER)
    set(home "${WORK_DIR}/user home")
    # What was there before: other plug-ins and programs, and a file inside our
    # own bundle folder that no install of ours wrote.
    set(neighbours
        "${home}/.vst3/Other.vst3/Contents/x86_64-linux/Other.so"
        "${home}/.lv2/Other.lv2/manifest.ttl"
        "${home}/.local/bin/other-tool"
        "${home}/.local/share/applications/other.desktop"
        "${home}/.vst3/${vst3}/Contents/notes.txt")
    foreach(file IN LISTS neighbours)
        file(WRITE "${file}" "not ours\n")
    endforeach()

    run_install(output "${home}" "")
    set(installed
        "${home}/.vst3/${vst3_library}"
        "${home}/.lv2/${lv2}/manifest.ttl"
        "${home}/.lv2/${lv2}/lib${DISPLAY_NAME}.so"
        "${home}/.local/bin/${COMMAND_NAME}"
        "${home}/.local/share/applications/${DESKTOP_FILE}")
    expect_files(${installed})
    execute_process(COMMAND test -x "${home}/.local/bin/${COMMAND_NAME}" RESULT_VARIABLE not_executable)
    check("the app is not executable" not_executable EQUAL 0)
    expect_exec("${home}/.local/share/applications/${DESKTOP_FILE}" "${home}/.local/bin/${COMMAND_NAME}")
    expect_manifest_below("${home}")
    foreach(place "${home}/.vst3/${vst3}" "${home}/.lv2/${lv2}" "${home}/.local/bin/${COMMAND_NAME}")
        string(FIND "${output}" "${place}\n" at)
        check("the install does not say that it installed ${place}:\n${output}" at GREATER_EQUAL 0)
    endforeach()

    run_uninstall("")
    foreach(file IN LISTS installed)
        check("uninstall left ${file}" NOT EXISTS "${file}")
    endforeach()
    check("uninstall left the empty LV2 bundle folder" NOT EXISTS "${home}/.lv2/${lv2}")
    check("uninstall left an empty folder in the VST3 bundle" NOT EXISTS "${home}/.vst3/${vst3}/Contents/x86_64-linux")
    expect_files(${neighbours})
else()
    message(STATUS "This build tree installs below a chosen prefix: the install for the user is not checked")
endif()

# --- Below a prefix given at install time, staged -----------------------------
# The prefix stands for /usr but lies in the scratch folder: should DESTDIR
# ever be ignored, a test run as root must not write into the machine's /usr.
set(home "${WORK_DIR}/packager home")
set(stage "${WORK_DIR}/stage")
set(prefix "${WORK_DIR}/usr")
file(MAKE_DIRECTORY "${home}")
run_install(output "${home}" "${stage}" --prefix "${prefix}")
expect_files(
    "${stage}${prefix}/${VST3_DIR}/${vst3_library}"
    "${stage}${prefix}/${LV2_DIR}/${lv2}/manifest.ttl"
    "${stage}${prefix}/${LV2_DIR}/${lv2}/lib${DISPLAY_NAME}.so"
    "${stage}${prefix}/${BIN_DIR}/${COMMAND_NAME}"
    "${stage}${prefix}/${DATA_DIR}/applications/${DESKTOP_FILE}")
expect_exec("${stage}${prefix}/${DATA_DIR}/applications/${DESKTOP_FILE}" "${prefix}/${BIN_DIR}/${COMMAND_NAME}")
expect_manifest_below("${prefix}")
expect_no_files("${home}")
run_uninstall("${stage}")
expect_no_files("${stage}")

# --- An artefact that was not built -------------------------------------------
set(driver "${WORK_DIR}/missing-artefact.cmake")
file(WRITE "${driver}" "
set(CMAKE_INSTALL_PREFIX [[${WORK_DIR}/unused prefix]])
set(RM4812_UNCHOSEN_INSTALL_PREFIX /usr/local)
include([[${STEPS}]])
rm4812_install_bundle([[LV2 bundle]] [[${WORK_DIR}/not built/${lv2}]] .lv2 lib/lv2)
")
execute_process(COMMAND "${CMAKE_COMMAND}" -P "${driver}" RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
string(FIND "${errors}" "LV2 bundle" names_it)
string(FIND "${errors}" "${WORK_DIR}/not built/${lv2}" gives_path)
check("a missing artefact must stop the install and be named; got (${result}):\n${errors}" NOT result EQUAL 0 AND names_it GREATER_EQUAL 0 AND gives_path GREATER_EQUAL 0)
check("a missing artefact still installed something" NOT EXISTS "${WORK_DIR}/unused prefix")

if(EXISTS "${saved_manifest}")
    file(COPY_FILE "${saved_manifest}" "${manifest}")
else()
    file(REMOVE "${manifest}")
endif()
