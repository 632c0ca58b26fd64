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
  share/doc/pelodrin-tools/changelog.gz share/doc/pelodrin-tools/copyright
  share/man/ja/man1/defcheck.1.gz
  share/man/man1/cfg2def.1.gz share/man/man1/def2cfg.1.gz share/man/man1/defcheck.1.gz
  share/vim/vimfiles/compiler/defcheck.vim share/vim/vimfiles/ftdetect/pelodrindef.vim
  share/vim/vimfiles/ftplugin/pelodrindef.vim share/vim/vimfiles/syntax/pelodrindef.vim)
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
file(REMOVE_RECURSE "${PREFIX}")
