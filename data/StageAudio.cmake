# Builds the sound library's data: runs soundpack on a source list into
# OUTPUT, converts the XML it wrote to the binary caches the game reads and
# leaves the caches alone (the game never parses XML).
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(COMMAND ${SOUNDPACK} ${SOURCE} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "soundpack failed on ${SOURCE}")
endif()
file(GLOB written ${OUTPUT}/*.xml)
if(written)
  execute_process(COMMAND ${XML2BML} -q ${OUTPUT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "xml2bml failed on ${OUTPUT}")
  endif()
  file(REMOVE ${written})
endif()
file(TOUCH ${STAMP})
