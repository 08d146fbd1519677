# One warnings policy for every target of the project (product, tests, tools,
# benchmarks). The flags go on the project's own source files only: the
# framework's module sources that are compiled into our targets keep the
# framework's settings, so a new compiler's opinion of the framework never
# fails our build.
#
# CI builds with RM4812_WERROR=ON (scripts/build.sh turns it on when CI=true):
# a warning in our files fails the build there, but not on a user's machine,
# where a newer compiler may warn about things it did not know before.

option(RM4812_WERROR "Treat warnings in the project's own files as errors" OFF)

set(RM4812_WARNING_FLAGS
    -Wall
    -Wextra
    # The index-based parameter API still serves every wrapper but is marked deprecated.
    -Wno-deprecated-declarations)
if(RM4812_WERROR)
    list(APPEND RM4812_WARNING_FLAGS -Werror)
endif()

# Puts the warning flags on the target's own sources: those below the source
# tree, not generated into the build tree. Call it after the target's sources
# are all added.
function(rm4812_add_warnings target)
    get_target_property(target_source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(own_sources "")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_source_dir}")
        string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" in_source_tree)
        string(FIND "${path}" "${PROJECT_BINARY_DIR}/" in_build_tree)
        if(in_source_tree EQUAL 0 AND (in_build_tree EQUAL -1 OR PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR))
            list(APPEND own_sources "${path}")
        endif()
    endforeach()
    if(own_sources)
        set_property(SOURCE ${own_sources} TARGET_DIRECTORY ${target}
            PROPERTY COMPILE_OPTIONS ${RM4812_WARNING_FLAGS})
    endif()
endfunction()
