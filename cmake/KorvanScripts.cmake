# korvan-sim scripts as CTest tests: tests/scripts/NAME.ksim becomes the test
# script.NAME and examples/NAME.ksim the test example.NAME. Each runs as
#   korvan-sim run [NAME.scn] --script NAME.ksim --quiet [args] --modules <build>/modules
# with NAME.scn used when it lies beside the script, in a fresh temporary root
# (the runner's default) and in its own working folder under the build tree.
#
# Leading comment lines of a script configure its test:
#   # args: --dt 0.0625 --hud-height 1080   more options (several lines add up)
#   # exit: 2                               the exit status that passes (default 0)
#   # stderr: TEXT                          standard error must contain TEXT (several lines: all)
#   # needs: OTHER                          the test of OTHER.ksim (same folder) runs first, e.g.
#                                           to write a file this one reads from ../<prefix>.OTHER/
# The header ends at the first line that is neither a comment nor blank.

set(KORVAN_SCRIPT_CHECK ${CMAKE_CURRENT_LIST_DIR}/KorvanCheckRun.cmake)

function(korvan_add_script_test prefix ksim)
  get_filename_component(name ${ksim} NAME_WE)
  get_filename_component(dir ${ksim} DIRECTORY)
  set(test_name ${prefix}.${name})
  # The header is read here: a changed header must reconfigure.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ksim})

  set(args)
  set(exit_status 0)
  set(stderr_checks)
  set(needs)
  file(STRINGS ${ksim} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t\r]*$")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*#")
      break()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*args:(.*)$")
      separate_arguments(more UNIX_COMMAND "${CMAKE_MATCH_1}")
      list(APPEND args ${more})
    elseif(line MATCHES "^[ \t]*#[ \t]*exit:[ \t]*([0-9]+)[ \t\r]*$")
      set(exit_status ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[ \t]*#[ \t]*stderr:[ \t]*(.*[^ \t\r])[ \t\r]*$")
      list(APPEND stderr_checks "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*needs:[ \t]*([A-Za-z0-9_.-]+)[ \t\r]*$")
      list(APPEND needs ${prefix}.${CMAKE_MATCH_1})
    endif()
  endforeach()

  set(scenario)
  if(EXISTS ${dir}/${name}.scn)
    set(scenario ${dir}/${name}.scn)
  endif()
  set(workdir ${CMAKE_BINARY_DIR}/script-tests/${test_name})
  file(MAKE_DIRECTORY ${workdir})
  # A cross-built runner runs under its emulator (wine for Windows).
  set(run ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:korvan-sim> run ${scenario} --script ${ksim} --quiet ${args}
          --modules ${KORVAN_MODULES_DIR_RUN})

  list(LENGTH stderr_checks stderr_count)
  if(exit_status EQUAL 0 AND stderr_count EQUAL 0)
    add_test(NAME ${test_name} COMMAND ${run} WORKING_DIRECTORY ${workdir})
  else()
    # The wrapper checks the exact status (WILL_FAIL would not tell 1 from 2)
    # and the texts of standard error, one -D variable each.
    set(checks)
    set(i 0)
    foreach(text IN LISTS stderr_checks)
      list(APPEND checks "-DKORVAN_EXPECT_STDERR_${i}=${text}")
      math(EXPR i "${i} + 1")
    endforeach()
    add_test(NAME ${test_name}
             COMMAND ${CMAKE_COMMAND} -DKORVAN_EXPECT_EXIT=${exit_status}
                     -DKORVAN_EXPECT_STDERR_COUNT=${stderr_count} ${checks}
                     -P ${KORVAN_SCRIPT_CHECK} -- ${run}
             WORKING_DIRECTORY ${workdir})
  endif()
  set_tests_properties(${test_name} PROPERTIES LABELS "script")
  if(needs)
    set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED "${needs}")
    set_property(GLOBAL APPEND PROPERTY KORVAN_SCRIPT_FIXTURES ${needs})
  endif()
endfunction()

file(GLOB KORVAN_TEST_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.ksim)
file(GLOB KORVAN_EXAMPLE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.ksim)
foreach(ksim IN LISTS KORVAN_TEST_SCRIPTS)
  korvan_add_script_test(script ${ksim})
endforeach()
foreach(ksim IN LISTS KORVAN_EXAMPLE_SCRIPTS)
  korvan_add_script_test(example ${ksim})
endforeach()
# Scripts that others need become the set-up of a fixture of their own name.
get_property(fixtures GLOBAL PROPERTY KORVAN_SCRIPT_FIXTURES)
if(fixtures)
  list(REMOVE_DUPLICATES fixtures)
endif()
foreach(fixture IN LISTS fixtures)
  if(NOT TEST ${fixture})
    message(FATAL_ERROR "a script needs ${fixture}, which is not a script test")
  endif()
  set_tests_properties(${fixture} PROPERTIES FIXTURES_SETUP ${fixture})
endforeach()
