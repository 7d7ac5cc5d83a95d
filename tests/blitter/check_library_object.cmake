# Fails unless the archive LIBRARY holds exactly one object module and every
# symbol that module leaves undefined, as listed by NM, is one of ALLOWED
# (a comma-separated list).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${AR} t ${LIBRARY} OUTPUT_VARIABLE members RESULT_VARIABLE status)
string(STRIP "${members}" members)
string(REPLACE "\n" ";" members "${members}")
list(LENGTH members count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "${LIBRARY} should hold one object module, holds: ${members}")
endif()

execute_process(COMMAND ${NM} -u ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -u ${LIBRARY} failed")
endif()
# Symbol names end the lines; the member name line ends in a colon.
string(REGEX MATCHALL "[^ \t\n:]+\n" lines "${listing}")
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
set(unexpected "")
foreach(line ${lines})
  string(STRIP "${line}" symbol)
  if(NOT symbol IN_LIST ALLOWED)
    list(APPEND unexpected ${symbol})
  endif()
endforeach()
if(unexpected)
  message(FATAL_ERROR "unexpected undefined symbols: ${unexpected}")
endif()
message(STATUS "one object module, ${members}, whose undefined symbols are all allowed:\n${listing}")
