# Renders a UTF-8 manual page of another language with every warning on, as
# groff (through preconv) and as man -l under a UTF-8 locale, at a few
# terminal widths; any output on standard error, or a hyphenated word, fails.
execute_process(COMMAND ${GROFF} -Kutf8 -man -ww -z -Tutf8 ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR warnings OR output)
  message(FATAL_ERROR "groff -Kutf8 -Tutf8 ${PAGE}: status ${status}\n${warnings}${output}")
endif()
if(MAN)
  foreach(width 60 72 80 100 120)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=${width} MANPAGER=cat
        ${MAN} --warnings=all -l ${PAGE}
      RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_VARIABLE output)
    if(NOT status EQUAL 0 OR warnings OR NOT output)
      message(FATAL_ERROR "man -l ${PAGE} at ${width} columns: status ${status}\n${warnings}")
    endif()
    # No word is hyphenated (U+2010): the page says .nh after .TH.
    string(FIND "${output}" "‐" hyphen)
    if(NOT hyphen EQUAL -1)
      message(FATAL_ERROR "man -l ${PAGE} at ${width} columns hyphenates a word")
    endif()
  endforeach()
endif()
