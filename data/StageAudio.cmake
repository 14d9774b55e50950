# Builds the sound library's data: runs soundpack on a source list into
# OUTPUT, copies the readable scripts of COPY_FROM (when given) beside it,
# converts the XML files to the binary caches the game reads and leaves the
# caches alone (the game never parses XML).
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(COMMAND ${SOUNDPACK} ${SOURCE} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "soundpack failed on ${SOURCE}")
endif()
if(COPY_FROM)
  file(GLOB scripts ${COPY_FROM}/*.xml ${COPY_FROM}/*.vss ${COPY_FROM}/*.eng ${COPY_FROM}/*.whl ${COPY_FROM}/*.col
     ${COPY_FROM}/*.env)
  file(COPY ${scripts} DESTINATION ${OUTPUT})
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
