# A check on its fixtures: it fails on the faulty one, naming it and the fault (EXPECT, a regular
# expression), and passes the sound one.
# -DCOMMAND=<the check and its leading arguments, ;-separated> -DFAULTY=<file> -DSOUND=<file> -DEXPECT=<regex>
execute_process(COMMAND ${COMMAND} ${FAULTY} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected the check to fail on ${FAULTY}, got ${rc}:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "expected the check's report on ${FAULTY} to match '${EXPECT}', got:\n${out}${err}")
endif()
execute_process(COMMAND ${COMMAND} ${SOUND} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "expected the check to pass ${SOUND}, got ${rc}:\n${out}${err}")
endif()
