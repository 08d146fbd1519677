# Install-time steps of the rules in cmake/Install.cmake. They run inside
# `cmake --install`, where CMAKE_INSTALL_PREFIX is the prefix of this install
# and $ENV{HOME} the home folder of whoever runs it.

string(REGEX REPLACE "/$" "" rm4812_prefix "${CMAKE_INSTALL_PREFIX}")
if(RM4812_UNCHOSEN_INSTALL_PREFIX AND rm4812_prefix STREQUAL RM4812_UNCHOSEN_INSTALL_PREFIX)
    set(RM4812_PER_USER_INSTALL TRUE)
    string(REGEX REPLACE "/+$" "" RM4812_INSTALL_HOME "$ENV{HOME}")
    if(RM4812_INSTALL_HOME STREQUAL "")
        message(FATAL_ERROR "Installing for the current user needs HOME; to install elsewhere, "
            "give a prefix (cmake --install <build dir> --prefix /usr)")
    endif()
else()
    set(RM4812_PER_USER_INSTALL FALSE)
endif()
set_property(GLOBAL PROPERTY RM4812_INSTALLED "")

# Where one kind of artefact goes: below HOME for a per-user install, below
# the prefix otherwise (an absolute folder is taken as it is).
function(rm4812_destination out user_dir system_dir)
    if(RM4812_PER_USER_INSTALL)
        set(${out} "${RM4812_INSTALL_HOME}/${user_dir}" PARENT_SCOPE)
    elseif(IS_ABSOLUTE "${system_dir}")
        set(${out} "${system_dir}" PARENT_SCOPE)
    else()
        set(${out} "${rm4812_prefix}/${system_dir}" PARENT_SCOPE)
    endif()
endfunction()

function(rm4812_require_built what path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "Cannot install the ${what}: it was not built (${path} does not exist). "
            "Build first: bash scripts/build.sh, or cmake --build <build dir>.")
    endif()
endfunction()

# file(INSTALL) lists what it wrote in CMAKE_INSTALL_MANIFEST_FILES, which
# becomes install_manifest.txt; inside a function that list must be handed up.
macro(rm4812_installed what path)
    set_property(GLOBAL APPEND PROPERTY RM4812_INSTALLED "${what}=${path}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endmacro()

# Shared libraries get no execute bit, as a distribution would install them;
# the loaders only need to read them.
function(rm4812_install_bundle what bundle user_dir system_dir)
    rm4812_require_built("${what}" "${bundle}")
    rm4812_destination(destination "${user_dir}" "${system_dir}")
    get_filename_component(name "${bundle}" NAME)
    file(INSTALL DESTINATION "${destination}" TYPE DIRECTORY FILES "${bundle}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    if(CMAKE_INSTALL_DO_STRIP AND RM4812_STRIP)
        file(GLOB_RECURSE libraries "$ENV{DESTDIR}${destination}/${name}/*.so")
        foreach(library IN LISTS libraries)
            execute_process(COMMAND "${RM4812_STRIP}" "${library}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
    rm4812_installed("${what}" "${destination}/${name}")
endfunction()

function(rm4812_install_program what program user_dir system_dir command_name)
    rm4812_require_built("${what}" "${program}")
    rm4812_destination(destination "${user_dir}" "${system_dir}")
    file(INSTALL DESTINATION "${destination}" TYPE PROGRAM FILES "${program}" RENAME "${command_name}")
    if(CMAKE_INSTALL_DO_STRIP AND RM4812_STRIP)
        execute_process(COMMAND "${RM4812_STRIP}" "$ENV{DESTDIR}${destination}/${command_name}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set_property(GLOBAL PROPERTY RM4812_COMMAND_PATH "${destination}/${command_name}")
    rm4812_installed("${what}" "${destination}/${command_name}")
endfunction()

# With a multi-config generator the artefacts are installed by a block per
# build type; for any other build type nothing would be installed.
function(rm4812_require_artefacts_installed)
    get_property(command GLOBAL PROPERTY RM4812_COMMAND_PATH)
    if(NOT command)
        message(FATAL_ERROR "Nothing to install for the build type \"${CMAKE_INSTALL_CONFIG_NAME}\": "
            "this build tree builds another one (leave out --config).")
    endif()
endfunction()

# A desktop entry that starts the installed app by its full path, which works
# whether or not that folder is on PATH.
function(rm4812_install_desktop_entry what user_dir system_dir file_name)
    rm4812_require_artefacts_installed()
    get_property(command GLOBAL PROPERTY RM4812_COMMAND_PATH)
    # Exec takes a quoted argument, and the value is itself an escaped string.
    string(REPLACE "\\" "\\\\" exec "${command}")
    foreach(character "\"" "`" "$")
        string(REPLACE "${character}" "\\${character}" exec "${exec}")
    endforeach()
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "%" "%%" exec "${exec}")

    set(entry "${RM4812_INSTALL_WORK_DIR}/${file_name}")
    file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Name=${RM4812_DISPLAY_NAME}
GenericName=Compressor
Comment=Dynamic-range compressor with three switchable analog circuit models
Exec=\"${exec}\"
Terminal=false
Categories=AudioVideo;Audio;
")
    rm4812_destination(destination "${user_dir}" "${system_dir}")
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${entry}")
    rm4812_installed("${what}" "${destination}/${file_name}")
endfunction()

function(rm4812_install_summary)
    if(RM4812_PER_USER_INSTALL)
        set(how "for this user")
    else()
        set(how "below ${rm4812_prefix}")
    endif()
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
        string(APPEND how " (staged in DESTDIR $ENV{DESTDIR})")
    endif()
    message(STATUS "${RM4812_DISPLAY_NAME} installed ${how}:")
    get_property(installed GLOBAL PROPERTY RM4812_INSTALLED)
    foreach(entry IN LISTS installed)
        string(REGEX MATCH "^[^=]*" what "${entry}")
        string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
        string(LENGTH "${what}" length)
        math(EXPR padding "16 - ${length}")
        string(REPEAT " " ${padding} spaces)
        message(STATUS "  ${what}${spaces}${path}")
    endforeach()
endfunction()
