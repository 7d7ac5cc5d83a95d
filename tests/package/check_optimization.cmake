# Configures the consumer project in CONSUMER_DIR, which adds the tree in
# SOURCE_DIR as a sub-project, in WORK_DIR with the same TOOLCHAIN, C_FLAGS
# and CXX_FLAGS, once per build type and ZR_BLITTER_OPTIMIZATION below, and
# checks the optimisation level of the library's compile command: the last
# -O it gives the compiler, or none.
cmake_minimum_required(VERSION 3.25)

# Build type, ZR_BLITTER_OPTIMIZATION, the level its compile command ends on.
set(cases
  "Debug|AUTO|-O2"
  "|AUTO|-O2"
  "Release|AUTO|-O3"
  "RelWithDebInfo|AUTO|-O2"
  "MinSizeRel|AUTO|-Os"
  "Debug|-Os|-Os"
  "MinSizeRel|-O3|-O3"
  "Debug|BUILD_TYPE|none")

# The last -O of the library's compile command in the build folder, into OUT.
function(library_level out)
  file(READ ${WORK_DIR}/compile_commands.json commands)
  string(JSON count LENGTH "${commands}")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file MATCHES "/blitter/zrBlitter\\.cpp$")
      string(JSON command GET "${commands}" ${i} command)
      string(REGEX MATCHALL " -O[^ ]*" levels "${command}")
      set(level none)
      if(levels)
        list(GET levels -1 level)
        string(STRIP "${level}" level)
      endif()
      set(${out} ${level} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no compile command for zrBlitter.cpp in ${WORK_DIR}/compile_commands.json")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 buildType)
  list(GET case 1 optimization)
  list(GET case 2 expected)
  # The same folder each time: only the first configure detects the compilers.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR} -DZR_SOURCE_DIR=${SOURCE_DIR}
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=${buildType}
      -DZR_BLITTER_OPTIMIZATION=${optimization}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring ${CONSUMER_DIR} failed:\n${out}")
  endif()
  library_level(level)
  set(result "build type \"${buildType}\", ZR_BLITTER_OPTIMIZATION ${optimization}: ${level}")
  message(STATUS "${result}")
  if(NOT level STREQUAL expected)
    list(APPEND failures "${result}, not ${expected}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "the library is built at the wrong level:\n  ${failures}")
endif()
