# Renders one manual page with every warning on; any output fails.
execute_process(COMMAND ${GROFF} -man -ww -z -T${DEVICE} ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR warnings OR output)
  message(FATAL_ERROR "groff -T${DEVICE} ${PAGE}: status ${status}\n${warnings}${output}")
endif()
