# Removes what the last `cmake --install` from this build tree wrote: the files
# listed in its install manifest, then the folders inside our own bundles that
# this left empty. Folders that were there before (~/.vst3, /usr/bin, ...),
# other plug-ins and files that the install did not write stay.
#
#   cmake -DMANIFEST=<install_manifest.txt> -DVST3_BUNDLE=<name>.vst3
#         -DLV2_BUNDLE=<name>.lv2 -P Uninstall.cmake
# Honours DESTDIR as the install did (the manifest lists paths without it).

if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (it is written by cmake --install).")
endif()

file(STRINGS "${MANIFEST}" installed_files)
set(bundle_folders "")
foreach(installed IN LISTS installed_files)
    set(path "$ENV{DESTDIR}${installed}")
    if(IS_SYMLINK "${path}" OR (EXISTS "${path}" AND NOT IS_DIRECTORY "${path}"))
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
    else()
        message(STATUS "Not there any more: ${path}")
    endif()

    # The folders between the file and the root of its bundle, deepest first.
    foreach(bundle IN ITEMS "${VST3_BUNDLE}" "${LV2_BUNDLE}")
        string(FIND "${path}" "/${bundle}/" at REVERSE)
        if(at GREATER_EQUAL 0)
            string(LENGTH "/${bundle}" length)
            math(EXPR root_length "${at} + ${length}")
            string(SUBSTRING "${path}" 0 ${root_length} root)
            get_filename_component(folder "${path}" DIRECTORY)
            while(NOT folder STREQUAL root AND NOT folder STREQUAL "/")
                list(APPEND bundle_folders "${folder}")
                get_filename_component(folder "${folder}" DIRECTORY)
            endwhile()
            list(APPEND bundle_folders "${root}")
        endif()
    endforeach()
endforeach()

# Deepest first; rmdir only ever removes an empty folder.
list(REMOVE_DUPLICATES bundle_folders)
list(SORT bundle_folders ORDER DESCENDING)
foreach(folder IN LISTS bundle_folders)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
        execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE not_empty OUTPUT_QUIET ERROR_QUIET)
        if(not_empty EQUAL 0)
            message(STATUS "Removed empty folder: ${folder}")
        endif()
    endif()
endforeach()
