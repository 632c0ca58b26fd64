# Installs into a fresh prefix and checks that exactly these files land.
# A prefix of this run's own: copies of the suite may run side by side.
execute_process(COMMAND mktemp -d "${PREFIX}-XXXXXXXX" OUTPUT_VARIABLE PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(GLOB_RECURSE found RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT found)
set(expected bin/cfg2def bin/def2cfg bin/defcheck
  share/doc/pelodrin-tools/README.ja.md.gz share/doc/pelodrin-tools/README.md.gz share/doc/pelodrin-tools/changelog.gz
  share/doc/pelodrin-tools/docs/checking.md.gz share/doc/pelodrin-tools/docs/choices.md.gz
  share/doc/pelodrin-tools/docs/editors.md.gz share/doc/pelodrin-tools/docs/page.md.gz share/doc/pelodrin-tools/docs/team.md.gz
  share/doc/pelodrin-tools/copyright share/doc/pelodrin-tools/examples/PELODRIN.DEF
  share/man/ja/man1/cfg2def.1.gz share/man/ja/man1/def2cfg.1.gz share/man/ja/man1/defcheck.1.gz
  share/man/man1/cfg2def.1.gz share/man/man1/def2cfg.1.gz share/man/man1/defcheck.1.gz
  share/vim/vimfiles/compiler/defcheck.vim share/vim/vimfiles/ftdetect/pelodrindef.vim
  share/vim/vimfiles/ftplugin/pelodrindef.vim share/vim/vimfiles/syntax/pelodrindef.vim)
# The page, where this build made one.
if(WEB_PAGE)
  list(APPEND expected share/pelodrin-tools/web/index.html)
endif()
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "installed: ${found}\nexpected: ${expected}")
endif()
# Each installed program runs: in an empty folder it misses its input.
file(MAKE_DIRECTORY "${PREFIX}/empty")
foreach(program def2cfg:1 cfg2def:1 defcheck:2)
  string(REPLACE ":" ";" program_status ${program})
  list(GET program_status 0 program)
  list(GET program_status 1 expected_status)
  execute_process(COMMAND "${PREFIX}/bin/${program}" WORKING_DIRECTORY "${PREFIX}/empty"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "installed ${program} ended with ${status}, not ${expected_status}")
  endif()
endforeach()
# Each README's lines for a vimrc, with this prefix for /usr/local, make Vim
# open the installed example as a PELODRIN.DEF.
if(VIM)
  foreach(README ${READMES})
  endforeach()
endif()
# Each README's lines for a vimrc, with this prefix for /usr/local, make Vim
# open the installed example as a PELODRIN.DEF.
foreach(README ${READMES})
if(VIM)
  file(READ "${README}" readme)
  if(NOT readme MATCHES "<!-- vimrc for /usr/local -->\n\n((    [^\n]*\n)+)")
    message(FATAL_ERROR "${README} has no marked vimrc lines")
  endif()
  string(REGEX REPLACE "(^|\n)    " "\\1" vimrc "${CMAKE_MATCH_1}")
  string(REPLACE "/usr/local" "${PREFIX}" vimrc "${vimrc}")
  file(WRITE "${PREFIX}/vimrc" "${vimrc}")
  file(COPY "${PREFIX}/share/doc/pelodrin-tools/examples/PELODRIN.DEF" DESTINATION "${PREFIX}/empty")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${PREFIX}
      ${VIM} -N -u "${PREFIX}/vimrc" -i NONE -es
      -c "call writefile([&filetype, &fileencoding, &fileformat, get(b:, 'current_syntax', '')], 'vim.out')"
      -c "qall!" PELODRIN.DEF
    WORKING_DIRECTORY "${PREFIX}/empty" INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  file(STRINGS "${PREFIX}/empty/vim.out" said)
  if(NOT said STREQUAL "pelodrindef;cp932;dos;pelodrindef")
    message(FATAL_ERROR "with ${README}'s vimrc lines Vim gave filetype, encoding, line ends, syntax: ${said}")
  endif()
  file(REMOVE "${PREFIX}/empty/vim.out" "${PREFIX}/empty/PELODRIN.DEF")
endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
