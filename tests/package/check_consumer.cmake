# Builds the consumer project in CONSUMER_DIR with zrBlitter found the
# FIND_WITH way: installed from BUILD_DIR into a fresh prefix under WORK_DIR
# and found as a CMake package (cmake) or through pkg-config (pkg-config),
# or SOURCE_DIR added to it as a sub-project (subdirectory, fetchcontent),
# with a full build. It uses the same TOOLCHAIN, C_FLAGS and CXX_FLAGS (and
# builds firmware for MPS2_BOARD where MPS2_SUPPORT is given), runs the
# consumer's PROGRAMS, by default its C++ and C ones (through EMULATOR, if
# any), and checks their output.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(configure ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -DCMAKE_BUILD_TYPE=Release
  -DZR_FIND_WITH=${FIND_WITH} "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
if(FIND_WITH MATCHES "^(subdirectory|fetchcontent)$")
  list(APPEND configure -DZR_SOURCE_DIR=${SOURCE_DIR})
else()
  set(prefix ${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  foreach(installed include/zrBlitter.h include/zrBlitterC.h lib/libzrBlitter.a
      lib/cmake/zrBlitter/zrBlitterConfigVersion.cmake lib/pkgconfig/zrBlitter.pc)
    if(NOT EXISTS ${prefix}/${installed})
      message(FATAL_ERROR "not installed: ${installed}")
    endif()
  endforeach()
  # Only the installed tree's pkg-config files, never the host's.
  set(configure ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig ${configure}
    -DCMAKE_PREFIX_PATH=${prefix})
endif()
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(MPS2_SUPPORT)
  list(APPEND configure -DZR_MPS2_SUPPORT=${MPS2_SUPPORT} -DMPS2_BOARD=${MPS2_BOARD})
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
if(NOT DEFINED PROGRAMS)
  set(PROGRAMS consumer consumer_c)
endif()
foreach(program IN LISTS PROGRAMS)
  run(${EMULATOR} ${WORK_DIR}/build/${program})
  if(NOT output STREQUAL "4 1 5 2 6 3 \n")
    message(FATAL_ERROR "${program} printed: ${output}")
  endif()
endforeach()
