# The framework's plug-in wrappers have faults that hosts and users meet (see
# the patches themselves). Rather than wait for a framework release, the build
# compiles the wrappers from a copy of the plug-in client module with a small
# series of patches applied. Each patch stands alone: once the framework fixes
# what it mends, delete that file and reconfigure.
#
# The series is made for one framework version. On any other version, or when a
# patch no longer applies, configuration stops: shipping the wrappers unpatched
# would silently bring the crash and the audio-thread allocation back.

set(RM4812_FRAMEWORK_PATCH_VERSION "7.0.5")
set(RM4812_FRAMEWORK_PATCH_DIR "${CMAKE_CURRENT_LIST_DIR}/../patches/juce-${RM4812_FRAMEWORK_PATCH_VERSION}")
get_filename_component(RM4812_FRAMEWORK_PATCH_DIR "${RM4812_FRAMEWORK_PATCH_DIR}" ABSOLUTE)

if(NOT JUCE_VERSION VERSION_EQUAL RM4812_FRAMEWORK_PATCH_VERSION)
    message(FATAL_ERROR
        "The plug-in wrappers are patched for framework version ${RM4812_FRAMEWORK_PATCH_VERSION}, "
        "but version ${JUCE_VERSION} is installed. Check each file in ${RM4812_FRAMEWORK_PATCH_DIR} "
        "against the new version: drop the ones it fixes, refresh the others, rename the folder.")
endif()

find_program(RM4812_PATCH_PROGRAM patch)
if(NOT RM4812_PATCH_PROGRAM)
    message(FATAL_ERROR "The 'patch' program is needed to build the plug-in wrappers (scripts/install-deps.sh installs it).")
endif()

get_target_property(rm4812_client_module juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(rm4812_client_source "${rm4812_client_module}/juce_audio_plugin_client")
set(rm4812_patched_root "${CMAKE_BINARY_DIR}/juce-patched")
set(rm4812_patched_module "${rm4812_patched_root}/juce_audio_plugin_client")

# New or changed patches reconfigure the build.
file(GLOB rm4812_framework_patches CONFIGURE_DEPENDS "${RM4812_FRAMEWORK_PATCH_DIR}/*.patch")
list(SORT rm4812_framework_patches)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rm4812_framework_patches})

# The copy is made again only when the series or the framework's files change,
# so that a plain reconfigure does not rebuild the wrappers.
set(rm4812_series_id "${rm4812_client_source}")
file(GLOB_RECURSE rm4812_client_files "${rm4812_client_source}/*")
list(SORT rm4812_client_files)
foreach(file IN LISTS rm4812_client_files rm4812_framework_patches)
    file(SHA256 "${file}" hash)
    string(APPEND rm4812_series_id "\n${file} ${hash}")
endforeach()
string(SHA256 rm4812_series_id "${rm4812_series_id}")

set(rm4812_stamp "${rm4812_patched_root}/series.stamp")
set(rm4812_previous_id "")
if(EXISTS "${rm4812_stamp}")
    file(READ "${rm4812_stamp}" rm4812_previous_id)
endif()

if(NOT rm4812_previous_id STREQUAL rm4812_series_id OR NOT EXISTS "${rm4812_patched_module}")
    file(REMOVE_RECURSE "${rm4812_patched_root}")
    file(MAKE_DIRECTORY "${rm4812_patched_root}")
    file(COPY "${rm4812_client_source}" DESTINATION "${rm4812_patched_root}")

    foreach(patch_file IN LISTS rm4812_framework_patches)
        execute_process(
            COMMAND "${RM4812_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch -i "${patch_file}"
            WORKING_DIRECTORY "${rm4812_patched_root}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE "${rm4812_patched_root}")
            message(FATAL_ERROR
                "The framework patch ${patch_file} does not apply to the installed framework "
                "(${rm4812_client_source}):\n${output}\n"
                "Refresh the patch against this framework, or drop it if the framework fixes what it mends.")
        endif()
    endforeach()

    file(WRITE "${rm4812_stamp}" "${rm4812_series_id}")
    list(LENGTH rm4812_framework_patches rm4812_patch_count)
    message(STATUS "Plug-in wrappers: ${rm4812_patch_count} framework patch(es) applied in ${rm4812_patched_root}")
endif()

# Every wrapper target (and the shared wrapper utilities) compiles from the
# copy, so no build mixes patched and unpatched files of the module.
foreach(kind VST VST3 AU AUv3 AAX Standalone Unity LV2 utils)
    set(target "juce_audio_plugin_client_${kind}")
    if(TARGET ${target})
        get_target_property(sources ${target} INTERFACE_SOURCES)
        if(sources)
            list(TRANSFORM sources REPLACE "^${rm4812_client_source}/" "${rm4812_patched_module}/")
            set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
        endif()
    endif()
endforeach()
