# Runs one korvan-sim script test and checks its exact exit status and what
# it wrote to standard error. Used by KorvanScripts.cmake as
#   cmake -DKORVAN_EXPECT_EXIT=N -DKORVAN_EXPECT_STDERR_COUNT=K
#         [-DKORVAN_EXPECT_STDERR_0=TEXT ...] -P KorvanCheckRun.cmake -- COMMAND...

set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "KorvanCheckRun: no command after --")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")

set(failures)
if(NOT "${status}" STREQUAL "${KORVAN_EXPECT_EXIT}")
  list(APPEND failures "exit status ${status}, expected ${KORVAN_EXPECT_EXIT}")
endif()
if(KORVAN_EXPECT_STDERR_COUNT GREATER 0)
  math(EXPR last "${KORVAN_EXPECT_STDERR_COUNT} - 1")
  foreach(i RANGE ${last})
    string(FIND "${err}" "${KORVAN_EXPECT_STDERR_${i}}" at)
    if(at EQUAL -1)
      list(APPEND failures "standard error lacks \"${KORVAN_EXPECT_STDERR_${i}}\"")
    endif()
  endforeach()
endif()
if(failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "korvan-sim script test failed:\n  ${failures}")
endif()
