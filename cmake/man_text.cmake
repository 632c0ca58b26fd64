# Renders a manual page as text for the Windows archive, with CR LF line
# ends, no hyphenation and no runs of blank lines. An English page becomes
# plain ASCII, which Notepad shows alike in every code page: the ASCII device
# spells quotes and dashes in ASCII and the pages' Japanese messages in
# romaji. A Japanese one (SJIS=ON) is read as UTF-8 and written in Shift-JIS,
# as Notepad on a Japanese system expects, through PYTHON; a character that
# Shift-JIS has no form for (the page's ☺) is written as its code, U+263A.
if(SJIS)
  set(device -Kutf8 -Tutf8)
else()
  set(device -Tascii)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1
    ${GROFF} -t -man -rHY=0 -ww ${device} -P-c -P-b -P-u ${PAGE}
  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR warnings)
  message(FATAL_ERROR "groff failed on ${PAGE}: ${warnings}")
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
    "import codecs, sys; codecs.register_error('codepoint', lambda e: ('U+%04X' % ord(e.object[e.start]), e.start + 1)); sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('cp932', 'codepoint'))"
  INPUT_FILE ${OUTPUT}.utf8 OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
file(REMOVE ${OUTPUT}.utf8)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PAGE}: a character without a Shift-JIS form")
endif()
