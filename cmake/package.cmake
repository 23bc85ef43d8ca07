# SPDX-License-Identifier: Apache-2.0
# Installed: the viewer, its simulated-stylus twin, the manual page and the README. Tests,
# benchmarks and tools stay in the build tree.
install(TARGETS tolvane tolvane-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A Debian package of the above (cpack -G DEB in the build folder); its dependencies are computed
# from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tolvane maintainers <maintainers@users.noreply.c-seed-ba6f40c7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive 3-D viewer and simulator of two seven-joint robot arms")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tolvane shows two seven-joint PA10 robot arms standing side by side.
The arms are posed from the keyboard or from a joint angle file, the camera
orbits with the mouse, and each arm's wrist centre is sent to a target by a
cyclic coordinate descent solver with a closed-form wrist step. With haptic
styluses attached, each stylus drives one arm; tolvane-sim starts the same
viewer with two simulated styluses.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
