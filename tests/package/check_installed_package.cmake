# Installs BUILD_DIR into a fresh prefix under WORK_DIR, builds the consumer
# project against it (found the FIND_WITH way: cmake or pkg-config) with the
# same TOOLCHAIN, runs it (through EMULATOR, if any) and checks its output.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/zrBlitter.h lib/libzrBlitter.a lib/cmake/zrBlitter/zrBlitterConfigVersion.cmake
    lib/pkgconfig/zrBlitter.pc)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

set(configure ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -DCMAKE_BUILD_TYPE=Release
  -DZR_FIND_WITH=${FIND_WITH} -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
# Only the installed tree's pkg-config files, never the host's.
run(${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig ${configure})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${EMULATOR} ${WORK_DIR}/build/consumer)
if(NOT output STREQUAL "4 1 5 2 6 3 \n")
  message(FATAL_ERROR "the consumer printed: ${output}")
endif()
