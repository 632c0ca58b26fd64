# Installs into a fresh prefix and checks that exactly the four files land.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(GLOB_RECURSE found RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT found)
set(expected bin/cfg2def bin/def2cfg share/man/man1/cfg2def.1 share/man/man1/def2cfg.1)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "installed: ${found}\nexpected: ${expected}")
endif()
# Each installed program runs: in an empty folder it misses its input.
file(MAKE_DIRECTORY "${PREFIX}/empty")
foreach(program def2cfg cfg2def)
  execute_process(COMMAND "${PREFIX}/bin/${program}" WORKING_DIRECTORY "${PREFIX}/empty"
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "installed ${program} ended with ${status}, not 1")
  endif()
endforeach()
