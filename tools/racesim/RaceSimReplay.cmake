# Records a 27-bike race with racesim, plays the recording back and checks
# that the playback ends with the same standings and the same final state
# records (the state hash); then that a damaged recording is refused.
#   RACESIM the built tool (run in its folder, beside the game data),
#   WORK a scratch folder of this test.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(bin "${RACESIM}" DIRECTORY)
set(args --riders 26 --laps 1)
execute_process(COMMAND "${RACESIM}" ${args} --record "${WORK}/race.rpl" WORKING_DIRECTORY "${bin}"
                OUTPUT_VARIABLE live RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "racesim --record failed (${rc}):\n${live}")
endif()
execute_process(COMMAND "${RACESIM}" ${args} --replay "${WORK}/race.rpl" WORKING_DIRECTORY "${bin}"
                OUTPUT_VARIABLE played RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "racesim --replay failed (${rc}):\n${played}")
endif()
if(NOT live STREQUAL played)
  message(FATAL_ERROR "the playback differs from the race:\n--- race\n${live}\n--- playback\n${played}")
endif()
# The human took the flag: every rider has a result, none is left on track.
string(REGEX MATCHALL "\n +[0-9]+ +[0-9]+ rider" rows "${live}")
list(LENGTH rows count)
if(NOT count EQUAL 27 OR live MATCHES "on track" OR NOT live MATCHES "state hash [0-9a-f]+")
  message(FATAL_ERROR "standings incomplete (${count} rows):\n${live}")
endif()
# A recording cut short is no recording of this race.
execute_process(COMMAND head -c 20000 "${WORK}/race.rpl" OUTPUT_FILE "${WORK}/cut.rpl")
execute_process(COMMAND "${RACESIM}" ${args} --replay "${WORK}/cut.rpl" WORKING_DIRECTORY "${bin}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err MATCHES "is not a recording of this race")
  message(FATAL_ERROR "a cut recording was not refused (${rc}): ${err}")
endif()
