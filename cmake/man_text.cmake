# Renders a manual page as text for the Windows archive: UTF-8 (for the
# Japanese messages) with CR LF line ends, ASCII hyphens and quotes (no
# hyphenation, ascii.tmac), no runs of blank lines.
execute_process(COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
    ${GROFF} -t -man -rHY=0 -Tutf8 -P-c -P-b -P-u ${CMAKE_CURRENT_LIST_DIR}/ascii.tmac ${PAGE}
  OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff failed on ${PAGE}")
endif()
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(REGEX REPLACE "^\n+" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
