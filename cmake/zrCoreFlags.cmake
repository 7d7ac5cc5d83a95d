# zr_check_core_flags() stops the configure where the C and C++ compilers,
# each with its own flags (CMAKE_C_FLAGS, CMAKE_CXX_FLAGS), build for
# different cores. A firmware project that puts the core's flags in
# CMAKE_C_FLAGS alone gets a library for the C++ compiler's default core,
# and the link fails much later, on objects whose float ABI or instruction
# set do not match. Where CMAKE_C_FLAGS are empty, nothing is checked: the
# C++ flags alone then name the library's core, as a tool that builds the
# library for a core of its own gives them. What each compiler predefines under its flags tells
# the cores apart: on ARM the architecture and its profile, Thumb or ARM
# code, the float ABI and the FPU, NEON; on x86 32 or 64 bits.
set(ZR_CORE_MACROS
  "__ARM_ARCH|__ARM_ARCH_PROFILE|__ARM_ARCH_[0-9A-Z]+__|__thumb__|__thumb2__|__ARM_PCS_VFP|__ARM_FP|__ARM_NEON|__SOFTFP__|__x86_64__|__i386__")

# The lines of LANG's predefined macros that name the core, into OUT;
# LANGUAGE is the compiler's name for LANG.
function(zr_core_macros lang language out)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_${lang}_FLAGS}")
  if(CMAKE_${lang}_COMPILER_TARGET)
    list(PREPEND flags "${CMAKE_${lang}_COMPILE_OPTIONS_TARGET}${CMAKE_${lang}_COMPILER_TARGET}")
  endif()
  execute_process(COMMAND ${CMAKE_${lang}_COMPILER} ${flags} -dM -E -x ${language} /dev/null
    RESULT_VARIABLE status OUTPUT_VARIABLE macros ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zrBlitter: ${CMAKE_${lang}_COMPILER} with CMAKE_${lang}_FLAGS "
      "\"${CMAKE_${lang}_FLAGS}\" cannot preprocess an empty file:\n${errors}")
  endif()
  string(REGEX MATCHALL "#define (${ZR_CORE_MACROS}) [^\n]*" macros "${macros}")
  list(SORT macros)
  set(${out} "${macros}" PARENT_SCOPE)
endfunction()

function(zr_check_core_flags)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|ARM|x86_64|AMD64|i[3-6]86)"
      OR NOT CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
      OR CMAKE_C_FLAGS STREQUAL "")
    return()
  endif()
  zr_core_macros(C c c)
  zr_core_macros(CXX c++ cxx)
  if(NOT c STREQUAL cxx)
    list(JOIN c "\n    " c)
    list(JOIN cxx "\n    " cxx)
    set(example "")
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|ARM)")
      set(example " (-mcpu=cortex-m4 -mthumb -mfpu=fpv4-sp-d16 -mfloat-abi=hard for a Cortex-M4, say)")
    endif()
    message(FATAL_ERROR "zrBlitter: the C and C++ compilers build for different cores. With "
      "CMAKE_C_FLAGS \"${CMAKE_C_FLAGS}\" the C compiler defines\n    ${c}\nand with CMAKE_CXX_FLAGS "
      "\"${CMAKE_CXX_FLAGS}\" the C++ compiler defines\n    ${cxx}\n"
      "Set CMAKE_C_FLAGS and CMAKE_CXX_FLAGS both to the core's flags${example}, in the toolchain file "
      "or on the command line.")
  endif()
endfunction()
