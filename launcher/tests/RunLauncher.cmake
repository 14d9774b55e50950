# Runs the built launcher the way a player's machine would, without a display.
#   MODE=run      the game flow boots through ZMenuBefRace to the start page, the
#                 frame limit exits: code 0
#   MODE=missing  the program copied without the game module: exit code -1
#   MODE=silent   the program and its data copied without the audio settings:
#                 the audio device cannot start, the game runs without sound
#   MODE=confirm  QRB09_SETUP_DIALOG=confirm: the dialog writes both settings
#                 files, then the game runs as in MODE=run
#   MODE=exit     QRB09_SETUP_DIALOG=exit: nothing written, code 0, no frames
# LAUNCHER is the built program, WORK a scratch folder of this test.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
get_filename_component(bin "${LAUNCHER}" DIRECTORY)
set(program "${LAUNCHER}")

if(MODE STREQUAL "missing")
  file(MAKE_DIRECTORY "${WORK}/program")
  file(GLOB libraries "${bin}/*.so")
  foreach(library ${libraries})
    get_filename_component(name "${library}" NAME)
    if(NOT name STREQUAL "libqrb2009.so")
      file(COPY "${library}" DESTINATION "${WORK}/program")
    endif()
  endforeach()
  file(COPY "${LAUNCHER}" DESTINATION "${WORK}/program")
  set(program "${WORK}/program/Launcher")
elseif(MODE STREQUAL "silent")
  file(MAKE_DIRECTORY "${WORK}/program")
  file(GLOB libraries "${bin}/*.so")
  file(COPY ${libraries} "${LAUNCHER}" "${bin}/Data.mix" "${bin}/mixfiles.lst" "${bin}/Music" "${bin}/Sounds"
       DESTINATION "${WORK}/program")
  set(program "${WORK}/program/Launcher")
endif()

set(choice --unset=QRB09_SETUP_DIALOG)
if(MODE STREQUAL "confirm" OR MODE STREQUAL "exit")
  set(choice "QRB09_SETUP_DIALOG=${MODE}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${choice}
          "XDG_DATA_HOME=${WORK}/data" QRB09_EXIT_AFTER_FRAMES=5 SDL_VIDEODRIVER=dummy
          "${program}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
message(STATUS "exit code ${rc}\n${out}${err}")

if(MODE STREQUAL "missing")
  if(NOT rc EQUAL 255)
    message(FATAL_ERROR "expected exit code -1 (255), got ${rc}")
  endif()
  if(NOT err MATCHES "Filename \\[libqrb2009.so\\] not found at path \\[")
    message(FATAL_ERROR "the missing-module message was not shown")
  endif()
elseif(MODE STREQUAL "exit")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "expected exit code 0, got ${rc}")
  endif()
  if(EXISTS "${WORK}/data/Tavrigo/QRB09/Config.ini" OR EXISTS "${WORK}/data/Tavrigo/QRB09/Settings.dat")
    message(FATAL_ERROR "leaving the settings dialog wrote a settings file")
  endif()
  if(err MATCHES "frames run")
    message(FATAL_ERROR "the game ran after the settings dialog was left")
  endif()
else()
  # Devprobe finds no adapter the renderer can run on: the dialog says so
  # and the launcher ends, as on a machine without headless OpenGL.
  if(err MATCHES "graphics device could not be created" OR err MATCHES "requires a graphic card that supports")
    message(STATUS "LAUNCHER TEST SKIPPED: no headless OpenGL on this machine")
    return()
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "expected exit code 0, got ${rc}")
  endif()
  if(NOT err MATCHES "qrb2009: [0-9]+ frames run; closing")
    message(FATAL_ERROR "the game module did not run its frames")
  endif()
  # The sound library starts on the audio device with the staged jukebox,
  # or, without a device, silently.
  if(MODE STREQUAL "silent")
    if(NOT err MATCHES "qrb2009: audio manager started without audio")
      message(FATAL_ERROR "the audio manager did not start in no-audio mode")
    endif()
  elseif(NOT err MATCHES "qrb2009: audio manager started, [1-9][0-9]* jukebox presets loaded")
    message(FATAL_ERROR "the audio manager did not start with the jukebox presets")
  endif()
  # The start-up flow in order, then the orderly shutdown.
  set(flow "")
  foreach(state StartGame InitRPG_1a InitRPG_2a EndSplash DumpDB EndIntro IsEndLoadingNeeded ZEndLoading TestRaceEnd
          ZStartView)
    string(APPEND flow "qrb2009: state ${state}\n.*")
  endforeach()
  if(NOT err MATCHES "${flow}qrb2009: quit requested.*qrb2009: game flow shut down")
    message(FATAL_ERROR "the start-up flow or the shutdown is missing from the log")
  endif()
  if(NOT EXISTS "${WORK}/data/Tavrigo/QRB09/Config.ini")
    message(FATAL_ERROR "the settings were not stored under XDG_DATA_HOME")
  endif()
  if(MODE STREQUAL "confirm")
    file(READ "${WORK}/data/Tavrigo/QRB09/Config.ini" ini)
    foreach(key LanguageID Width Height RefreshRate Windowed Voices Speakers)
      if(NOT ini MATCHES "\n${key}=")
        message(FATAL_ERROR "Config.ini lacks ${key}:\n${ini}")
      endif()
    endforeach()
    file(SIZE "${WORK}/data/Tavrigo/QRB09/Settings.dat" datSize)
    if(NOT datSize EQUAL 192)
      message(FATAL_ERROR "Settings.dat holds ${datSize} bytes, not 192")
    endif()
  endif()
endif()
