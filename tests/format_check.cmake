# SPDX-License-Identifier: Apache-2.0
# Fails when any C++ source of the project differs from its clang-format output.
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.hpp
  ${SOURCE_DIR}/files/*.cpp ${SOURCE_DIR}/files/*.hpp
  ${SOURCE_DIR}/kinematics/*.cpp ${SOURCE_DIR}/kinematics/*.hpp
  ${SOURCE_DIR}/render/*.cpp ${SOURCE_DIR}/render/*.hpp
  ${SOURCE_DIR}/studio/*.cpp ${SOURCE_DIR}/studio/*.hpp
  ${SOURCE_DIR}/haptics/*.cpp ${SOURCE_DIR}/haptics/*.hpp
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.hpp
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.hpp
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.hpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang-format: the files above are not formatted; run scripts/format.sh")
endif()
