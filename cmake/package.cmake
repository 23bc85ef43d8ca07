# SPDX-License-Identifier: Apache-2.0
# Installed: the viewer, its simulated-stylus twin and (docs/) the manual pages, the README, the
# Debian copyright and changelog, the desktop entry, icons and AppStream metainfo. Tests,
# benchmarks and tools stay in the build tree.
install(TARGETS tolvane tolvane-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and every package) also drops the sections Debian
# strips from executables: the compilers' version strings and the old-style notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tolvane tolvane-sim)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"strip failed on \${program}\")
      endif()
    endforeach()
  endif()")

# Debian's hardening flags, as dpkg-buildflags gives them with hardening=+all on Debian 12, for the
# installed executables and every library of the project they link: stack protector, format
# checks, position-independent executables (Debian's compilers make them anyway; the libraries
# are compiled as executable code, not as shared-library code), read-only relocations bound at
# start-up, and the checked libc calls of _FORTIFY_SOURCE where the build optimises (glibc needs
# that). Every build of the project has them, so any build folder makes a hardened package.
# None of them changes the kinematics' arithmetic or optimisation options.
option(TOLVANE_HARDENING "Build with Debian's hardening flags" ON)
if(TOLVANE_HARDENING AND NOT TOLVANE_SANITIZE AND NOT TOLVANE_FUZZ)
  # The project's own libraries that `target` links, directly or through another.
  function(tolvane_linked_libraries target out)
    set(found ${${out}})
    get_target_property(libs ${target} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      if(TARGET ${lib})
        get_target_property(real ${lib} ALIASED_TARGET)
        if(real)
          set(lib ${real})
        endif()
        get_target_property(imported ${lib} IMPORTED)
        if(NOT imported AND NOT lib IN_LIST found)
          list(APPEND found ${lib})
          tolvane_linked_libraries(${lib} found)
        endif()
      endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
  endfunction()

  set(hardened tolvane tolvane-sim)
  foreach(program tolvane tolvane-sim)
    tolvane_linked_libraries(${program} hardened)
  endforeach()
  set(optimised $<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>)
  foreach(target IN LISTS hardened)
    target_compile_options(${target} PRIVATE -fPIE -fstack-protector-strong -Wformat
      -Werror=format-security $<${optimised}:-D_FORTIFY_SOURCE=2>)
  endforeach()
  foreach(program tolvane tolvane-sim)
    target_link_options(${program} PRIVATE -pie -Wl,-z,relro -Wl,-z,now)
  endforeach()
endif()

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
