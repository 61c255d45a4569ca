# A test command whose output must match a pattern and whose exit status must
# be 0: ctest's PASS_REGULAR_EXPRESSION alone would pass a program that prints
# the text and then fails.
#
#   cmake -DPATTERN=<regex> -P run_and_match.cmake -- <program> [arguments...]
#
# The program runs as given; a cross build puts its emulator (wine) first.
if(NOT DEFINED PATTERN)
  message(FATAL_ERROR "run_and_match: PATTERN is not set")
endif()
set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "run_and_match: no command after --")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "run_and_match: exit status ${status}")
endif()
if(NOT output MATCHES "${PATTERN}")
  message(FATAL_ERROR "run_and_match: the output does not match ${PATTERN}")
endif()
