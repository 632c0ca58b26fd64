# Runs the main job on the shipped example in a scratch folder: the DEF file
# checked, then to a CFG file, that CFG back to a DEF file (without the comments), and that
# DEF to a CFG file again, which must equal the first.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${SOURCE}" "${WORK}/PELODRIN.DEF")

function(run program)
  execute_process(COMMAND "${program}" ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} ended with status ${status}")
  endif()
endfunction()

run("${DEFCHECK}")
run("${DEF2CFG}")
run("${DEFCHECK}" PELODRIN.CFG)
file(COPY_FILE "${WORK}/PELODRIN.CFG" "${WORK}/first.cfg")
file(COPY_FILE "${WORK}/PELODRIN.DEF" "${WORK}/commented.def")
run("${CFG2DEF}")
file(COPY_FILE "${WORK}/PELODRIN.DEF" "${WORK}/listed.def")
run("${DEF2CFG}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/first.cfg" "${WORK}/PELODRIN.CFG"
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the round trip changed PELODRIN.CFG")
endif()
file(SIZE "${WORK}/first.cfg" size)
math(EXPR entries "${size} / 49")
message(STATUS "${entries} entries: ${WORK}/first.cfg, listed back as ${WORK}/listed.def; the round trip gives the same CFG")
