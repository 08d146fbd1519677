# Install rules: `cmake --install <build dir>` puts the VST3 and LV2 bundles and
# the standalone app where Linux hosts and desktops look for them.
#
#   no install prefix chosen (the default)   a prefix chosen
#   ~/.vst3                                  <prefix>/lib/vst3
#   ~/.lv2                                   <prefix>/lib/lv2
#   ~/.local/bin/lumidor-rm4812              <prefix>/bin/lumidor-rm4812
#   ~/.local/share/applications/*.desktop    <prefix>/share/applications/*.desktop
#
# A prefix counts as chosen when it is given at configure time
# (-DCMAKE_INSTALL_PREFIX=/usr) or at install time (--prefix /usr), so a
# distribution package needs nothing but CMake. (--prefix with the very prefix
# CMake picked by itself, /usr/local, still installs for the user.) DESTDIR and
# --strip work as for any CMake project.
#
# The home folder is read when installing, not when configuring: a build tree
# configured by one user, or under one HOME, installs into the HOME of whoever
# runs the install (CI points HOME at a temporary folder between the two).
#
# Each artefact's path comes from the target that builds it, never from a
# listing of the artefacts folder (which also holds the framework's
# JuceLibraryCode folder). An artefact that was not built stops the install
# with its name and path.

include(GNUInstallDirs)

set(RM4812_INSTALL_VST3_DIR "lib/vst3" CACHE STRING "VST3 bundle folder below a chosen install prefix")
set(RM4812_INSTALL_LV2_DIR "lib/lv2" CACHE STRING "LV2 bundle folder below a chosen install prefix")

# CMake only tells on its first run that it picked the prefix itself. Keep the
# prefix it picked: installing to that one means installing for this user. A
# build tree configured before these rules existed cannot tell any more; there
# CMake's own default prefix counts as not chosen.
if(NOT DEFINED RM4812_UNCHOSEN_INSTALL_PREFIX)
    if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT
       OR (DEFINED CACHE{CMAKE_CACHE_MAJOR_VERSION} AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
        string(REGEX REPLACE "/$" "" rm4812_unchosen_prefix "${CMAKE_INSTALL_PREFIX}")
    else()
        set(rm4812_unchosen_prefix "")
    endif()
    set(RM4812_UNCHOSEN_INSTALL_PREFIX "${rm4812_unchosen_prefix}" CACHE INTERNAL
        "The install prefix CMake picked when none was given; empty when one was given")
endif()

# The standalone app goes on PATH under a command name without spaces.
string(TOLOWER "${RM4812_DISPLAY_NAME}" RM4812_COMMAND_NAME)
string(REPLACE " " "-" RM4812_COMMAND_NAME "${RM4812_COMMAND_NAME}")

set(rm4812_artefact_of "$<GENEX_EVAL:$<TARGET_PROPERTY:LumidorRM4812_@FORMAT@,JUCE_PLUGIN_ARTEFACT_FILE>>")
string(REPLACE "@FORMAT@" VST3 rm4812_vst3_artefact "${rm4812_artefact_of}")
string(REPLACE "@FORMAT@" LV2 rm4812_lv2_artefact "${rm4812_artefact_of}")
string(REPLACE "@FORMAT@" Standalone rm4812_standalone_artefact "${rm4812_artefact_of}")

# The steps themselves run at install time (cmake/InstallSteps.cmake). With a
# multi-config generator the middle block exists once per build type; the
# first and the last do not, so that asking for a build type that is not one
# of them fails instead of installing nothing.
install(CODE "
set(RM4812_UNCHOSEN_INSTALL_PREFIX [[${RM4812_UNCHOSEN_INSTALL_PREFIX}]])
set(RM4812_INSTALL_WORK_DIR [[${CMAKE_CURRENT_BINARY_DIR}/rm4812-install]])
set(RM4812_STRIP [[${CMAKE_STRIP}]])
set(RM4812_DISPLAY_NAME [[${RM4812_DISPLAY_NAME}]])
include([[${CMAKE_CURRENT_LIST_DIR}/InstallSteps.cmake]])
")
install(CODE "
rm4812_install_bundle([[VST3 bundle]] [[${rm4812_vst3_artefact}]] .vst3 [[${RM4812_INSTALL_VST3_DIR}]])
rm4812_install_bundle([[LV2 bundle]] [[${rm4812_lv2_artefact}]] .lv2 [[${RM4812_INSTALL_LV2_DIR}]])
rm4812_install_program([[standalone app]] [[${rm4812_standalone_artefact}]] .local/bin [[${CMAKE_INSTALL_BINDIR}]]
    [[${RM4812_COMMAND_NAME}]])
")
install(CODE "
rm4812_install_desktop_entry([[menu entry]] .local/share/applications [[${CMAKE_INSTALL_DATADIR}/applications]]
    [[${RM4812_PRODUCT_ID}.desktop]])
rm4812_install_summary()
")

# `cmake --build <build dir> --target uninstall` removes the files that the last
# install from this build tree wrote (CMake lists them in install_manifest.txt),
# and the bundle folders that are empty after that; nothing else.
add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}"
        "-DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt"
        "-DVST3_BUNDLE=${RM4812_DISPLAY_NAME}.vst3"
        "-DLV2_BUNDLE=${RM4812_DISPLAY_NAME}.lv2"
        -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
    VERBATIM)

# The install rules, tried for the user and for a packager in a scratch folder
# (the build tree's install manifest is put back afterwards).
if(NOT RM4812_TSAN)
    if(RM4812_UNCHOSEN_INSTALL_PREFIX AND CMAKE_INSTALL_PREFIX STREQUAL RM4812_UNCHOSEN_INSTALL_PREFIX)
        set(rm4812_installs_per_user ON)
    else()
        set(rm4812_installs_per_user OFF)
    endif()
    add_test(NAME install.ForTheUserAndBelowAPrefix
        COMMAND "${CMAKE_COMMAND}"
            "-DBUILD_DIR=${CMAKE_BINARY_DIR}"
            "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-check"
            "-DPER_USER=${rm4812_installs_per_user}"
            "-DDISPLAY_NAME=${RM4812_DISPLAY_NAME}"
            "-DCOMMAND_NAME=${RM4812_COMMAND_NAME}"
            "-DVST3_DIR=${RM4812_INSTALL_VST3_DIR}"
            "-DLV2_DIR=${RM4812_INSTALL_LV2_DIR}"
            "-DBIN_DIR=${CMAKE_INSTALL_BINDIR}"
            "-DDATA_DIR=${CMAKE_INSTALL_DATADIR}"
            "-DDESKTOP_FILE=${RM4812_PRODUCT_ID}.desktop"
            "-DSTEPS=${CMAKE_CURRENT_LIST_DIR}/InstallSteps.cmake"
            "-DUNINSTALL=${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
            -P "${CMAKE_CURRENT_LIST_DIR}/InstallCheck.cmake")
    set_tests_properties(install.ForTheUserAndBelowAPrefix PROPERTIES TIMEOUT 300)
endif()
