# SPDX-License-Identifier: Apache-2.0
# Builds tests/consumer, a project that adds the Tolvane tree with add_subdirectory and links only
# the kinematics, with no build type of its own, and fails unless:
#  - it builds and its program gives the right point and solve (so the kinematics links on its
#    own);
#  - the kinematics' include path is kinematics/ alone, for its own files and for the consumer: a
#    consumer's include of another part of the tree fails to build;
#  - none of the viewers' or the tests' packages was even looked for (GL, GLUT, X11, SDL2, ...);
#  - nothing beyond the kinematics was built: no viewer, tool, other library or manual page;
#  - no CPack configuration was written, and installing the project installs only the
#    consumer's own file, in the consumer's documents folder (share/doc/TolvaneConsumer);
#  - the kinematics was compiled as the consumer asked (no build type: no -O, no -flto), yet
#    with the options its pinned results need.
# Usage: cmake -DSOURCE_DIR=TREE -DWORK_DIR=DIR -DCXX=COMPILER -DGENERATOR=GEN -P THIS
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("configuring the consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${build}
  -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DTOLVANE_SOURCE_DIR=${SOURCE_DIR}
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
run("building the consumer" ${CMAKE_COMMAND} --build ${build})
run("running the consumer" ${build}/consumer)
if(NOT out STREQUAL "hand at 103.0 0.0 31.5 cm\nsolved in 2 passes, reached\n")
  message(FATAL_ERROR "the consumer printed:\n${out}")
endif()

set(problems "")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target stray_include
  RESULT_VARIABLE rc OUTPUT_VARIABLE stray ERROR_VARIABLE stray)
if(rc EQUAL 0)
  string(APPEND problems "  an include of app/scene_state.hpp built beside the kinematics alone\n")
elseif(NOT stray MATCHES "app/scene_state\\.hpp")
  string(APPEND problems "  the stray include failed for another reason:\n${stray}\n")
endif()
file(STRINGS ${build}/CMakeCache.txt cache REGEX "^[A-Za-z0-9_]+:")
string(TOUPPER "${cache}" cache)
foreach(package OPENGL GLUT X11 SDL2 SPNAV ZLIB GTEST GZIP)
  if(cache MATCHES "(^|;)([A-Z0-9_]*${package}[A-Z0-9_]*):")
    string(APPEND problems "  looked for ${package}, which the kinematics does not need "
                           "(${CMAKE_MATCH_2})\n")
  endif()
endforeach()

file(GLOB_RECURSE produced LIST_DIRECTORIES false RELATIVE ${build} ${build}/*)
foreach(f IN LISTS produced)
  get_filename_component(name ${f} NAME)
  if(name MATCHES "^(tolvane|tolvane-sim|xshot)$|^libtolvane_.*\\.(a|so)$|\\.1(\\.gz)?$|^CPack"
     AND NOT name STREQUAL "libtolvane_kinematics.a")
    string(APPEND problems "  built or written: ${f}\n")
  endif()
endforeach()

run("installing the consumer" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/stage)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/stage ${WORK_DIR}/stage/*)
if(NOT installed STREQUAL "share/doc/TolvaneConsumer/main.cpp")
  string(APPEND problems "  installed: ${installed} (expected share/doc/TolvaneConsumer/main.cpp)\n")
endif()

# One compile line of the kinematics, as the consumer's build ran it.
file(READ ${build}/compile_commands.json commands)
string(REGEX MATCH "\"command\": \"[^\"]*kinematics/ccd_solver\\.cpp[^\"]*\"" line "${commands}")
if(NOT line)
  string(APPEND problems "  no compile line for kinematics/ccd_solver.cpp\n")
endif()
foreach(flag -fno-fast-math -ffp-contract=off -fno-math-errno)
  if(NOT line MATCHES " ${flag} ")
    string(APPEND problems "  the kinematics is compiled without ${flag}: ${line}\n")
  endif()
endforeach()
if(line MATCHES " -O[0-9s]? | -flto")
  string(APPEND problems "  the kinematics is not built as the consumer asked: ${line}\n")
endif()
# Every kinematics file is compiled with one include folder, which holds kinematics/ alone.
string(REGEX MATCHALL "\"command\": \"[^\"]*kinematics/[a-z0-9_]+\\.cpp[^\"]*\"" lines "${commands}")
if(NOT lines)
  string(APPEND problems "  no compile lines for the kinematics\n")
endif()
foreach(line IN LISTS lines)
  string(REGEX MATCHALL " -I ?[^ ]+| -isystem ?[^ ]+" includes "${line}")
  if(NOT includes MATCHES "^ -I ?${build}/tolvane/kinematics/include$")
    string(APPEND problems "  a kinematics file sees more than kinematics/: ${includes}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Tolvane as another project's subproject:\n${problems}"
                      "(the consumer's build is kept in ${build})")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
