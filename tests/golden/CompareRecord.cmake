# Runs PROGRAM, writes its output to ACTUAL and fails, naming the first differing line, unless
# it equals EXPECTED byte for byte.
execute_process(COMMAND ${PROGRAM} OUTPUT_FILE ${ACTUAL} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL}
                RESULT_VARIABLE different)
if(different)
  file(STRINGS ${EXPECTED} expected_lines)
  file(STRINGS ${ACTUAL} actual_lines)
  list(LENGTH expected_lines expected_count)
  list(LENGTH actual_lines actual_count)
  set(index 0)
  foreach(expected_line IN LISTS expected_lines)
    if(index GREATER_EQUAL actual_count)
      break()
    endif()
    list(GET actual_lines ${index} actual_line)
    if(NOT expected_line STREQUAL actual_line)
      math(EXPR number "${index} + 1")
      message(FATAL_ERROR "The record differs at line ${number}:\n"
                          "expected: ${expected_line}\nactual:   ${actual_line}\n"
                          "(full output in ${ACTUAL})")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  message(FATAL_ERROR "The record differs: ${expected_count} lines expected, ${actual_count} "
                      "written (full output in ${ACTUAL})")
endif()
