# Renders a manual page as plain ASCII text for the Windows archive, which
# Notepad shows alike in every code page: the ASCII device spells quotes and
# dashes in ASCII and the pages' Japanese messages in romaji; CR LF line ends,
# no hyphenation, no runs of blank lines.
execute_process(COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
    ${GROFF} -t -man -rHY=0 -ww -Tascii -P-c -P-b -P-u ${PAGE}
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR warnings)
  message(FATAL_ERROR "groff failed on ${PAGE}: ${warnings}")
endif()
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(REGEX REPLACE "^\n+" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
