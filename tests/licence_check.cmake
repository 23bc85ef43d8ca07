# SPDX-License-Identifier: Apache-2.0
# Fails when a source or script file of the project does not start with its licence line (the
# line after a "#!" line in a script).
file(GLOB_RECURSE files LIST_DIRECTORIES false
  ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.sh ${SOURCE_DIR}/*.cmake
  ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/.ci/run ${SOURCE_DIR}/docs/*.1)
set(missing "")
foreach(f IN LISTS files)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  if(rel MATCHES "^build/|^\\.git/")
    continue()
  endif()
  file(STRINGS ${f} head LIMIT_COUNT 2)
  list(GET head 0 first)
  if(first MATCHES "^#!")
    list(GET head 1 first)
  endif()
  if(NOT first MATCHES "SPDX-License-Identifier: Apache-2\\.0$")
    string(APPEND missing "  ${rel}\n")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "files without the SPDX-License-Identifier line:\n${missing}")
endif()
