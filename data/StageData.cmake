# Stages data/Data: copies the XML databases, converts them to binary caches
# and packs the caches (the game never parses XML) with the action maps
# (".tml") into OUTPUT, then writes mixfiles.lst beside it.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Data)
file(COPY ${SOURCE}/ DESTINATION ${STAGE}/Data FILES_MATCHING PATTERN "*.xml" PATTERN "*.tml")
execute_process(COMMAND ${XML2BML} -q ${STAGE}/Data RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xml2bml failed on ${STAGE}/Data")
endif()
file(GLOB_RECURSE staged ${STAGE}/Data/*.xml)
file(REMOVE ${staged})
get_filename_component(outdir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${outdir})
execute_process(COMMAND ${MIX} pack ${STAGE} Data ${OUTPUT} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mix failed to pack ${OUTPUT}")
endif()
file(WRITE ${outdir}/mixfiles.lst "Data.mix\n")
