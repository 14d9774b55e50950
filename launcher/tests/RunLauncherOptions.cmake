# Runs the built launcher twice over one save folder, without a display:
# the first run enters the options from the main menu, moves the effects
# volume on the audio tab, confirms and leaves the options, so that the game
# flow saves the settings; the second run opens the audio tab again and
# must show the new volume.
# LAUNCHER is the built program, WORK a scratch folder of this test.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
get_filename_component(programDir "${LAUNCHER}" DIRECTORY)

# The way from the start page to the options' audio tab, entered.
set(toAudio
  "Menu\\start_page_pc.mwf 90 key RETURN\n"
  "Menu\\dialog_1btn.mwf 10 key RETURN\n"
  "# The main menu's entries scroll sideways: two steps right to the options.\n"
  "Menu\\main_menu.mwf 90 key RIGHT\n"
  "Menu\\main_menu.mwf 30 key RIGHT\n"
  "Menu\\main_menu.mwf 30 texts\n"
  "Menu\\main_menu.mwf 2 key RETURN\n"
  "Menu\\options_PC.mwf 30 key DOWN\n"
  "Menu\\options_PC.mwf 10 key DOWN\n"
  "Menu\\options_PC.mwf 10 key RETURN\n"
  "Menu\\op_audio.mwf 20 texts\n")
string(CONCAT first ${toAudio}
  "# One step right on the effects row, confirm, and back out of the\n"
  "# options: the game flow saves the settings on the way to the main menu.\n"
  "Menu\\op_audio.mwf 2 key RIGHT\n"
  "Menu\\op_audio.mwf 10 texts\n"
  "Menu\\op_audio.mwf 2 key RETURN\n"
  "Menu\\options_PC.mwf 20 key ESCAPE\n"
  "Menu\\main_menu.mwf 30 texts\n"
  "- 10 quit\n")
string(CONCAT second ${toAudio} "- 10 quit\n")

function(run_options name script)
  file(WRITE "${WORK}/${name}.txt" "${script}")
  execute_process(
    WORKING_DIRECTORY "${programDir}"
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY "QRB09_MENU_SCRIPT=${WORK}/${name}.txt"
            "XDG_DATA_HOME=${WORK}/data" QRB09_EXIT_AFTER_FRAMES=2000000 SDL_VIDEODRIVER=dummy "${LAUNCHER}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 200)
  message(STATUS "${name}: exit code ${rc}\n${out}${err}")
  if(err MATCHES "graphics device could not be created" OR err MATCHES "requires a graphic card that supports")
    message(STATUS "LAUNCHER TEST SKIPPED: no headless OpenGL on this machine")
    set(skipped TRUE PARENT_SCOPE)
    return()
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: expected exit code 0, got ${rc}")
  endif()
  set(log "${err}" PARENT_SCOPE)
endfunction()

# The effects volume as the audio tab shows it: the first slider value.
function(effects_shown log var)
  string(REGEX MATCHALL "menu script: text TXT_op_value_ls: [0-9]+%" values "${log}")
  list(LENGTH values count)
  if(count EQUAL 0)
    message(FATAL_ERROR "the audio tab's volumes are missing from the log")
  endif()
  set(${var} "${values}" PARENT_SCOPE)
endfunction()

set(skipped FALSE)
run_options(first "${first}")
if(skipped)
  return()
endif()
foreach(line "qrb2009: state ZOptions" "menu script: texts of Menu.op_audio.mwf" "menu script: key RIGHT on Menu.op_audio.mwf"
        "menu script: key ESCAPE on Menu.options_PC.mwf" "qrb2009: state OpzAutosave" "menu script: texts of Menu.main_menu.mwf")
  if(NOT log MATCHES "${line}")
    message(FATAL_ERROR "the first run's log lacks: ${line}")
  endif()
endforeach()
effects_shown("${log}" shown)
list(GET shown 0 before)
string(REGEX REPLACE ".*: ([0-9]+)%" "\\1" before "${before}")
math(EXPR after "${before} + 10")
if(after GREATER 100)
  message(FATAL_ERROR "the effects volume starts at its top: ${before}%")
endif()
if(NOT log MATCHES "menu script: text TXT_op_value_ls: ${after}%")
  message(FATAL_ERROR "the effects volume did not move from ${before}%")
endif()
file(GLOB_RECURSE saves "${WORK}/data/*")
message(STATUS "save folder: ${saves}")

run_options(second "${second}")
effects_shown("${log}" shown)
list(GET shown 0 again)
string(REGEX REPLACE ".*: ([0-9]+)%" "\\1" again "${again}")
if(NOT again EQUAL after)
  message(FATAL_ERROR "the second run shows the effects volume at ${again}%, not the saved ${after}%")
endif()
