# Renders one manual page as the Windows archive has it and checks that it is
# plain ASCII text with CR LF line ends: printable bytes, CR and LF, and
# every LF after a CR.
execute_process(COMMAND mktemp "${OUTPUT}-XXXXXXXX" OUTPUT_VARIABLE OUTPUT OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${PAGE} -DOUTPUT=${OUTPUT} -P ${MAN_TEXT}
  COMMAND_ERROR_IS_FATAL ANY)
file(READ "${OUTPUT}" hex HEX)
file(REMOVE "${OUTPUT}")
string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${hex}")
list(LENGTH bytes size)
if(size LESS 1000)
  message(FATAL_ERROR "${PAGE}: only ${size} bytes of text")
endif()
set(others ${bytes})
list(FILTER others EXCLUDE REGEX "^(0d|0a|[2-6][0-9a-f]|7[0-9a-e])$")
if(others)
  list(REMOVE_DUPLICATES others)
  message(FATAL_ERROR "${PAGE}: bytes other than printable ASCII, CR and LF: ${others}")
endif()
list(JOIN bytes "," joined)
string(REGEX MATCHALL "0a" line_feeds "${joined}")
string(REGEX MATCHALL "0d,0a" line_ends "${joined}")
list(LENGTH line_feeds line_feeds)
list(LENGTH line_ends line_ends)
if(NOT line_feeds EQUAL line_ends)
  message(FATAL_ERROR "${PAGE}: ${line_feeds} LF, of which ${line_ends} after a CR")
endif()
