# Renders a manual page as text for the Windows archive, with CR LF line
# ends, ASCII hyphens and quotes (no hyphenation, ascii.tmac), no runs of
# blank lines. An English page becomes UTF-8 (for the Japanese messages it
# quotes); a Japanese one (SJIS=ON) is read as UTF-8 and written in
# Shift-JIS, as Notepad on a Japanese system expects, through PYTHON.
if(SJIS)
  set(preconv -Kutf8)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
    ${GROFF} ${preconv} -t -man -rHY=0 -Tutf8 -P-c -P-b -P-u ${CMAKE_CURRENT_LIST_DIR}/ascii.tmac ${PAGE}
  OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff failed on ${PAGE}")
endif()
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(REGEX REPLACE "^\n+" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(NOT SJIS)
  file(WRITE ${OUTPUT} "${text}")
  return()
endif()
file(WRITE ${OUTPUT}.utf8 "${text}")
execute_process(COMMAND ${PYTHON} -c
    "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('cp932'))"
  INPUT_FILE ${OUTPUT}.utf8 OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
file(REMOVE ${OUTPUT}.utf8)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PAGE}: a character without a Shift-JIS form")
endif()
