# Runs the built launcher the way a player's machine would, without a display.
#   MODE=run      the game flow boots through ZMenuBefRace to the start page, the
#                 frame limit exits: code 0
#   MODE=missing  the program copied without the game module: exit code -1
#   MODE=silent   the program and its data copied without the audio settings:
#                 the audio device cannot start, the game runs without sound
#   MODE=confirm  QRB09_SETUP_DIALOG=confirm: the dialog writes both settings
#                 files, then the game runs as in MODE=run
#   MODE=exit     QRB09_SETUP_DIALOG=exit: nothing written, code 0, no frames
#   MODE=menus    a menu script (QRB09_MENU_SCRIPT) waits for the start page,
#                 writes its picture and logs its texts, presses Return; the
#                 profile and settings load and the autosave notice opens as
#                 a dialog page: its picture and texts, then Return closes it;
#                 the loading ends on the main menu: its picture and texts,
#                 Right twice and Return open the options page (its texts),
#                 Escape leads back to the main menu and Left twice to its
#                 first entry; Down and Return open the single-player page, whose texts
#                 are logged; Return opens the quick race's set-up (its
#                 picture and texts), the team tab is entered, its carousel
#                 turned twice (picture and texts: another team) and the team
#                 confirmed; Return on the race tab leaves the menus for the
#                 race's loading, whose track page must open, and the run
#                 quits; the pictures are checked with PNG_PROBE
#   MODE=menus_recording  the same on the recording device (no picture)
#   MODE=escape   Escape on the start page asks the quit question, whose
#                 Escape answers No, back on the start page; then the
#                 quick race, the time attack, the weekend's and the
#                 championship's load-or-new question (Back; New opens the
#                 saved games' page, left with Escape), the challenges, the
#                 multiplayer notice, the five options tabs, the options,
#                 the extras, the single-player page and the main menu are
#                 left, each to the page before it (a step waits for that
#                 page; no page shows a missing text), and the run quits
#   MODE=race     a quick race from the menus with five computer riders:
#                 the shortest sample track at the quick race's distance
#                 (one lap), the grid skipped with Return, throttle held on
#                 the keyboard from the green light; the race's states in
#                 order to the flag, every bike five metres from its grid
#                 place in the race (its log and picture); after the flag the
#                 results (each place once), the podium, the way out of
#                 the race with the autosave, back through the
#                 single-player page to the main menu and the quit: code 0,
#                 settings and save in place; then a second start on the
#                 same folder loads the save on its way to the main menu
#                 and quits, the save unchanged; the race is drawn in its
#                 own world with the grid scene
#   MODE=pitbox   a time attack started from the menus (Right on the
#                 single-player page, Return on the time attack's race
#                 tab): the race loads with the team's pit box, Return
#                 confirms the loading page, and the box's page opens
#                 over it; its picture shows the garage
#                 drawn around the page's buttons (many colours, none
#                 covering most of it), no file of the pit box is reported
#                 missing, and the run quits from the box
#   MODE=options  the options from the main menu: Down twice to the audio
#                 tab, Return enters it, Left twice lowers the effects
#                 volume, Return confirms and leaves the tab, Escape
#                 leaves the options: the flow saves the settings on the
#                 way out and the run quits on the main
#                 menu (after the audio tab, the controls tab: M bound to
#                 Reverse makes the layout custom, and the question on
#                 leaving it keeps the change; then F1 on the display tab
#                 opens the centre-screen page, Right twice moves the
#                 picture to +4 and Return keeps it); a second start on the
#                 same folder shows the lowered volume on the audio tab, M
#                 on Reverse with the custom layout on the controls tab and
#                 +4 on the centre-screen page
#   MODE=attract  the start page left idle (its limit shortened to five
#                 seconds by the script, the demo's draws seeded) posts the
#                 attract demo: the demo race of 27 computer riders loads,
#                 counts down from its grid and races; once the first lap
#                 is counted the script sets the frame limit, which ends
#                 the run in the race: shutdown in order, code 0
#   MODE=nodata   the program copied without its data archive: the player is
#                 told that Data.mix is missing, no game flow starts, code 1
#   MODE=corrupt  a damaged save in the settings folder: after the start page
#                 the three-way question about it opens (its picture and
#                 texts); "play without saving" goes on to the autosave
#                 notice and the main menu, and the quit leaves the damaged
#                 save as it was: code 0; then a second start answers
#                 "delete the save" and confirms: the save is gone and the
#                 game goes on to the main menu: code 0
# LAUNCHER is the built program, WORK a scratch folder of this test.
# XVFB_RUN, when given, runs the program in a window of its own on a virtual
# X server (the window path a player's desktop takes, software rendered);
# the settings dialog, which then shows, is confirmed as it opens.
# Without it the program runs without a display on the headless device.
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
elseif(MODE STREQUAL "nodata")
  file(MAKE_DIRECTORY "${WORK}/program")
  file(GLOB libraries "${bin}/*.so")
  file(COPY ${libraries} "${LAUNCHER}" "${bin}/mixfiles.lst" DESTINATION "${WORK}/program")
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
set(frames 5)
set(script --unset=QRB09_MENU_SCRIPT)
set(backend --unset=PL_GFX_BACKEND)
set(display --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy)
set(server "")
# The race runs on a 640 x 480 screen: what it checks does not depend on
# the size, and software rendering spends most of its time per pixel.
if(XVFB_RUN)
  set(server "${XVFB_RUN}" -a -s "-screen 0 640x480x24")
  set(display --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 PL_GFX_BACKEND=window)
  if(NOT MODE STREQUAL "confirm" AND NOT MODE STREQUAL "exit")
    set(choice QRB09_SETUP_DIALOG=confirm)
  endif()
endif()
if(MODE STREQUAL "race")
  set(frames 2000000)
  # Seconds of wall time a step may wait for its page: the longest is the
  # lap, from mid-race to the flag, which on a loaded machine drawing a
  # few frames a second runs slower than real time: several minutes.
  set(stepDeadline 600)
  file(WRITE "${WORK}/script.txt"
    "# Every step must come within its deadline: a page that never comes\n"
    "# ends the run with the step named.\n"
    "- 0 deadline ${stepDeadline}\n"
    "Menu\\start_page_pc.mwf 60 key RETURN\n"
    "Menu\\dialog_1btn.mwf 10 key RETURN\n"
    "# Five computer riders: a short race.\n"
    "Menu\\main_menu.mwf 0 opponents 5\n"
    "Menu\\main_menu.mwf 90 png ${WORK}/shot1_main.png\n"
    "Menu\\main_menu.mwf 2 key DOWN\n"
    "Menu\\main_menu.mwf 2 key RETURN\n"
    "Menu\\single_player.mwf 10 key RETURN\n"
    "# The quick race: Down three times to the track tab, two turns of its\n"
    "# carousel to the test ring, confirmed; Up to the race tab and Race.\n"
    "Menu\\quickrace.mwf 60 key DOWN\n"
    "Menu\\quickrace.mwf 2 key DOWN\n"
    "Menu\\quickrace.mwf 2 key DOWN\n"
    "Menu\\quickrace.mwf 2 key RETURN\n"
    "Menu\\track_sel.mwf 10 key RIGHT\n"
    "Menu\\track_sel.mwf 40 key RIGHT\n"
    "Menu\\track_sel.mwf 60 texts\n"
    "Menu\\track_sel.mwf 2 key RETURN\n"
    "# Each key waits for the tabs' focus to settle: a key pressed while it\n"
    "# still moves can be lost.\n"
    "Menu\\quickrace.mwf 20 key UP\n"
    "Menu\\quickrace.mwf 20 key UP\n"
    "Menu\\quickrace.mwf 20 key UP\n"
    "Menu\\quickrace.mwf 30 key RETURN\n"
    "# The throttle is opened as soon as the race's page shows and stays\n"
    "# open: the bike waits on its grid place for the green light, then\n"
    "# rides (the riding assists keep it on the line). The grid's picture;\n"
    "# the grid page takes Return once its button shows: the riders' way to\n"
    "# their grid places is skipped.\n"
    "state:Game 0 hold UP 100000\n"
    "state:Game 30 png ${WORK}/shot2_grid.png\n"
    "state:Game 30 hold RETURN 30\n"
    "race:7 0 race\n"
    "# Once every bike is five metres from its grid place, however few\n"
    "# frames the machine draws: the race's log and its picture. Should the\n"
    "# flag come first (a bike that never left), both steps give way to it\n"
    "# and the checks below fail.\n"
    "?moved:5 0 race\n"
    "?race:7 0 png ${WORK}/shot3_race.png\n"
    "# The flag: the race's standings, then the results page (every rider\n"
    "# once), confirmed. The podium opens only when the player stands on\n"
    "# it: its picture, confirmed. Either way the race is left for the\n"
    "# quick race's set-up; Escape leads back to the single-player page and\n"
    "# Escape again to the main menu, where the player quits.\n"
    "race:8 0 race\n"
    "# The highlights of the race play back; Return leaves them.\n"
    "?Menu\\high_lights.mwf 120 png ${WORK}/shot_highlights.png\n"
    "?Menu\\high_lights.mwf 2 key RETURN\n"
    "Menu\\race_result.mwf 30 texts\n"
    "# The lap just ridden, as the telemetry page reads it.\n"
    "Menu\\race_result.mwf 0 telemetry\n"
    "Menu\\race_result.mwf 2 png ${WORK}/shot4_results.png\n"
    "Menu\\race_result.mwf 2 key RETURN\n"
    "?Menu\\podium.mwf 60 png ${WORK}/shot5_podium.png\n"
    "?Menu\\podium.mwf 2 key RETURN\n"
    "# The way out shows the race's result while the menus load, then\n"
    "# waits for the confirm button.\n"
    "Menu\\loading_exit_qrace.mwf 2 texts\n"
    "state:ZEndLoading 30 key RETURN\n"
    "Menu\\quickrace.mwf 60 key ESCAPE\n"
    "Menu\\single_player.mwf 30 texts\n"
    "Menu\\single_player.mwf 2 key ESCAPE\n"
    "Menu\\main_menu.mwf 30 texts\n"
    "Menu\\main_menu.mwf 2 quit\n")
  set(script "QRB09_MENU_SCRIPT=${WORK}/script.txt")
endif()
if(MODE STREQUAL "corrupt")
  # The progression save's folder holds a torn save: its header names it
  # (kind 2, "Game progression") but carries no signature, as a save whose
  # writing never ended, and its data is not the game's.
  set(damaged "${WORK}/data/Tavrigo/QRB09/Saves/3766365633/savedata.dat")
  string(REPEAT "\\x00" 24 signature)
  string(REPEAT "\\x00" 96 text)
  set(name "")
  foreach(c G a m e " " p r o g r e s s i o n)
    string(APPEND name "${c}\\x00")
  endforeach()
  string(REPEAT "\\x00" 224 nameRest)
  get_filename_component(damagedDir "${damaged}" DIRECTORY)
  file(MAKE_DIRECTORY "${damagedDir}")
  execute_process(COMMAND printf "${signature}\\x02\\x00\\x00\\x00${text}${name}${nameRest}not the game's data"
                  OUTPUT_FILE "${damaged}" RESULT_VARIABLE prc)
  file(SIZE "${damaged}" damagedSize)
  if(NOT prc EQUAL 0 OR NOT damagedSize EQUAL 399)
    message(FATAL_ERROR "the damaged save could not be written (${damagedSize} bytes)")
  endif()
  file(SHA256 "${damaged}" damagedSum)
  set(frames 2000000)
  file(WRITE "${WORK}/script.txt"
    "- 0 deadline 150\n"
    "Menu\\start_page_pc.mwf 60 key RETURN\n"
    "# The question about the damaged save: its picture and texts; Right\n"
    "# to the second answer, play without saving.\n"
    "Menu\\dialog_3btn.mwf 30 png ${WORK}/corrupt.png\n"
    "Menu\\dialog_3btn.mwf 2 texts\n"
    "Menu\\dialog_3btn.mwf 2 key RIGHT\n"
    "Menu\\dialog_3btn.mwf 10 key RETURN\n"
    "Menu\\dialog_1btn.mwf 10 key RETURN\n"
    "Menu\\main_menu.mwf 60 texts\n"
    "Menu\\main_menu.mwf 2 quit\n")
  set(script "QRB09_MENU_SCRIPT=${WORK}/script.txt")
endif()
# These runs draw small (stored settings, as the settings dialog leaves
# them): what they check does not depend on the size, and software
# rendering spends most of its time per pixel (the default 1024 x 768 is
# 2.56 times the pixels of 640 x 480, ten times those of 320 x 240). The
# runs that check pictures draw at 640 x 480; their points and boxes stay
# placed for the default 1024 x 768 screen, and the probe scales them
# ("at:"). The runs that check pages, texts and logs alone draw at
# 320 x 240. The recording device draws nothing: its run keeps the default.
set(smallModes corrupt menus pitbox)
set(tinyModes attract escape options)
set(screen "")
list(FIND smallModes "${MODE}" small)
list(FIND tinyModes "${MODE}" tiny)
if(small GREATER -1)
  set(screen 640x480)
elseif(tiny GREATER -1)
  set(screen 320x240)
endif()
if(screen)
  string(REPLACE "x" ";" size "${screen}")
  list(GET size 0 width)
  list(GET size 1 height)
  file(WRITE "${WORK}/data/Tavrigo/QRB09/Config.ini"
    "[Language]\nLanguageID=9\n[Video Configuration]\nDeviceID=0\nWideScreen=1\nWindowed=0\nVSync=1\n"
    "MultisampleQuality=0\nWidth=${width}\nHeight=${height}\nRefreshRate=0\n[Audio Configuration]\nDeviceID=0\n"
    "Voices=64\nMute=0\nSpeakers=Stereo\n")
endif()
if(MODE STREQUAL "attract")
  # The frames the race runs on after its first lap before the limit: a
  # few, enough to show that the limit ends the run in the race (each
  # frame of 27 riders costs a tenth of a second of a core).
  set(attractTail 20)
  set(frames 2000000)
  file(WRITE "${WORK}/script.txt"
    "- 0 deadline 300\n"
    "# The demo's draws from a fixed seed: the lake circuit, the shortest\n"
    "# lap the demo may pick.\n"
    "Menu\\start_page_pc.mwf 2 attract 2009\n"
    "# No key on the start page: five idle seconds start the demo race.\n"
    "Menu\\start_page_pc.mwf 0 idle 5\n"
    "state:Game 30 race\n"
    "race:7 30 race\n"
    "# The first lap counted; from there the frame limit ends the run in\n"
    "# the middle of the race.\n"
    "lap:1 0 race\n"
    "lap:1 0 limit ${attractTail}\n")
  set(script "QRB09_MENU_SCRIPT=${WORK}/script.txt")
endif()
if(MODE STREQUAL "pitbox")
  set(frames 2000000)
  file(WRITE "${WORK}/script.txt"
    "- 0 deadline 240\n"
    "Menu\\start_page_pc.mwf 60 key RETURN\n"
    "Menu\\dialog_1btn.mwf 10 key RETURN\n"
    "# Down and Return into the single-player page; Right scrolls it to\n"
    "# the time attack, Return opens it on its race tab, and Return there\n"
    "# starts the run: the race loads and the pit box opens before it.\n"
    "Menu\\main_menu.mwf 60 key DOWN\n"
    "Menu\\main_menu.mwf 2 key RETURN\n"
    "Menu\\single_player.mwf 10 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RETURN\n"
    "Menu\\time_attack.mwf 60 key RETURN\n"
    "# The time attack's loading page waits for its confirm button.\n"
    "state:EndLoadingRace 30 key RETURN\n"
    "# The box's page opens over the garage; the box camera's way in\n"
    "# settles before the picture.\n"
    "state:BoxAPauseTimeAttack 120 png ${WORK}/pitbox.png\n"
    "state:BoxAPauseTimeAttack 2 quit\n")
  set(script "QRB09_MENU_SCRIPT=${WORK}/script.txt")
endif()
if(MODE STREQUAL "options")
  set(frames 2000000)
  # The way to the audio tab, shared by both starts: Right twice scrolls
  # the main menu to Options, Return opens them on the realism tab, Down
  # twice reaches the audio tab and Return enters it; its texts show the
  # volumes.
  set(toAudio
    "- 0 deadline 240\n"
    "Menu\\start_page_pc.mwf 60 key RETURN\n"
    "?Menu\\dialog_1btn.mwf 10 key RETURN\n"
    "Menu\\main_menu.mwf 60 key RIGHT\n"
    "Menu\\main_menu.mwf 20 key RIGHT\n"
    "Menu\\main_menu.mwf 20 key RETURN\n"
    "Menu\\options_PC.mwf 30 key DOWN\n"
    "Menu\\options_PC.mwf 20 key DOWN\n"
    "Menu\\options_PC.mwf 20 key RETURN\n"
    "Menu\\op_audio.mwf 30 texts\n")
  file(WRITE "${WORK}/script.txt" ${toAudio}
    "# The effects volume, the first row, two tenths down; Return confirms\n"
    "# and leaves the tab, Escape leaves the options: the settings are\n"
    "# saved on the way back to the main menu.\n"
    "Menu\\op_audio.mwf 2 key LEFT\n"
    "Menu\\op_audio.mwf 10 key LEFT\n"
    "Menu\\op_audio.mwf 10 texts\n"
    "Menu\\op_audio.mwf 2 key RETURN\n"
    "# Up to the controls tab and into it: Down twice from the throttle's\n"
    "# row to the reverse row, Return and M (each let go) bind M to it and\n"
    "# make the layout custom. Escape asks whether to keep the change:\n"
    "# Return keeps it.\n"
    "Menu\\options_PC.mwf 30 key UP\n"
    "Menu\\options_PC.mwf 20 key RETURN\n"
    "Menu\\controller_option_pc.mwf 30 texts\n"
    "Menu\\controller_option_pc.mwf 2 key DOWN\n"
    "Menu\\controller_option_pc.mwf 10 key DOWN\n"
    "Menu\\controller_option_pc.mwf 10 key RETURN\n"
    "Menu\\controller_option_pc.mwf 30 key M\n"
    "Menu\\controller_option_pc.mwf 30 texts\n"
    "Menu\\controller_option_pc.mwf 2 key ESCAPE\n"
    "Menu\\dialog_3btn.mwf 30 texts\n"
    "Menu\\dialog_3btn.mwf 2 key RETURN\n"
    "# Down twice to the display tab; F1 opens the centre-screen page over\n"
    "# the options: Right twice moves the picture, Return keeps it.\n"
    "Menu\\options_PC.mwf 30 key DOWN\n"
    "Menu\\options_PC.mwf 20 key DOWN\n"
    "Menu\\options_PC.mwf 20 key F1\n"
    "Menu\\center_screen.mwf 30 texts\n"
    "Menu\\center_screen.mwf 2 key RIGHT\n"
    "Menu\\center_screen.mwf 10 key RIGHT\n"
    "Menu\\center_screen.mwf 10 texts\n"
    "Menu\\center_screen.mwf 2 key RETURN\n"
    "Menu\\options_PC.mwf 30 key ESCAPE\n"
    "Menu\\main_menu.mwf 30 texts\n"
    "Menu\\main_menu.mwf 2 quit\n")
  file(WRITE "${WORK}/again.txt" ${toAudio}
    "Menu\\op_audio.mwf 2 key ESCAPE\n"
    "Menu\\options_PC.mwf 30 key UP\n"
    "Menu\\options_PC.mwf 20 key RETURN\n"
    "Menu\\controller_option_pc.mwf 30 texts\n"
    "Menu\\controller_option_pc.mwf 2 key ESCAPE\n"
    "Menu\\options_PC.mwf 30 key DOWN\n"
    "Menu\\options_PC.mwf 20 key DOWN\n"
    "Menu\\options_PC.mwf 20 key F1\n"
    "Menu\\center_screen.mwf 30 texts\n"
    "Menu\\center_screen.mwf 2 quit\n")
  set(script "QRB09_MENU_SCRIPT=${WORK}/script.txt")
endif()
if(MODE STREQUAL "escape")
  # Each step waits for the page Escape must lead to: a page that does
  # nothing, or goes back two pages, stalls the script at that step. Each
  # page's texts are logged: none may be a missing dictionary entry.
  set(frames 2000000)
  file(WRITE "${WORK}/script.txt"
    "- 0 deadline 240\n"
    "# The start page's Escape asks the quit question, which opens on No;\n"
    "# its Escape answers No: back on the start page.\n"
    "Menu\\start_page_pc.mwf 60 key ESCAPE\n"
    "Menu\\dialog_2btn.mwf 30 key ESCAPE\n"
    "Menu\\start_page_pc.mwf 30 key RETURN\n"
    "Menu\\dialog_1btn.mwf 10 key RETURN\n"
    "# Past the boot a page answers within a minute.\n"
    "- 0 deadline 90\n"
    "# The quick race and the time attack, opened and left.\n"
    "Menu\\main_menu.mwf 60 key RETURN\n"
    "Menu\\single_player.mwf 20 key RETURN\n"
    "Menu\\quickrace.mwf 30 key ESCAPE\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RETURN\n"
    "Menu\\time_attack.mwf 30 key ESCAPE\n"
    "# The race weekend asks whether to load a saved one or start anew;\n"
    "# the question opens on Back, and its Escape answers Back: the\n"
    "# single-player page under it, still on the weekend. New opens the\n"
    "# saved games' page to choose a slot, whose Escape asks again; Back\n"
    "# leads to the single-player page (which opens on its first entry).\n"
    "# The championship asks the same.\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RETURN\n"
    "Menu\\dialog_3btn.mwf 30 texts\n"
    "Menu\\dialog_3btn.mwf 2 key ESCAPE\n"
    "Menu\\single_player.mwf 20 key RETURN\n"
    "Menu\\dialog_3btn.mwf 30 key LEFT\n"
    "Menu\\dialog_3btn.mwf 10 key RETURN\n"
    "Menu\\we_select.mwf 30 texts\n"
    "Menu\\we_select.mwf 2 key ESCAPE\n"
    "Menu\\dialog_3btn.mwf 30 key ESCAPE\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RETURN\n"
    "Menu\\dialog_3btn.mwf 30 texts\n"
    "Menu\\dialog_3btn.mwf 2 key LEFT\n"
    "Menu\\dialog_3btn.mwf 10 key RETURN\n"
    "Menu\\we_select.mwf 30 texts\n"
    "Menu\\we_select.mwf 2 key ESCAPE\n"
    "Menu\\dialog_3btn.mwf 30 key RETURN\n"
    "# The challenges, left with Escape (the profile is saved on the way).\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RIGHT\n"
    "Menu\\single_player.mwf 20 key RETURN\n"
    "Menu\\challenge_main.mwf 30 texts\n"
    "Menu\\challenge_main.mwf 2 key ESCAPE\n"
    "Menu\\single_player.mwf 20 key ESCAPE\n"
    "# Multiplayer without an online account: the notice's OK leads back.\n"
    "Menu\\main_menu.mwf 30 key RIGHT\n"
    "Menu\\main_menu.mwf 20 key RETURN\n"
    "Menu\\dialog_1btn.mwf 30 texts\n"
    "Menu\\dialog_1btn.mwf 2 key RETURN\n"
    "# The options: each of the five tabs entered and left with Escape,\n"
    "# then the options themselves.\n"
    "Menu\\main_menu.mwf 30 key RIGHT\n"
    "Menu\\main_menu.mwf 20 key RETURN\n"
    "Menu\\options_PC.mwf 30 key RETURN\n"
    "Menu\\op_real.mwf 30 texts\n"
    "Menu\\op_real.mwf 2 key ESCAPE\n"
    "Menu\\options_PC.mwf 30 key DOWN\n"
    "Menu\\options_PC.mwf 20 key RETURN\n"
    "Menu\\controller_option_pc.mwf 30 key ESCAPE\n"
    "Menu\\options_PC.mwf 30 key DOWN\n"
    "Menu\\options_PC.mwf 20 key RETURN\n"
    "Menu\\op_audio.mwf 30 key ESCAPE\n"
    "Menu\\options_PC.mwf 30 key DOWN\n"
    "Menu\\options_PC.mwf 20 key RETURN\n"
    "Menu\\op_video.mwf 30 texts\n"
    "Menu\\op_video.mwf 2 key ESCAPE\n"
    "Menu\\options_PC.mwf 30 key DOWN\n"
    "Menu\\options_PC.mwf 20 key RETURN\n"
    "Menu\\op_color_pc.mwf 30 texts\n"
    "Menu\\op_color_pc.mwf 2 key ESCAPE\n"
    "Menu\\options_PC.mwf 30 key ESCAPE\n"
    "# The extras, then the main menu, back to the start page.\n"
    "Menu\\main_menu.mwf 30 key RIGHT\n"
    "Menu\\main_menu.mwf 20 key RETURN\n"
    "Menu\\extra.mwf 30 texts\n"
    "Menu\\extra.mwf 2 key ESCAPE\n"
    "Menu\\main_menu.mwf 30 key ESCAPE\n"
    "Menu\\start_page_pc.mwf 30 quit\n")
  set(script "QRB09_MENU_SCRIPT=${WORK}/script.txt")
endif()
if(MODE MATCHES "^menus")
  # The script ends the run; the frame limit is only a guard.
  set(frames 2000000)
  # The quick race's set-up (only with pixels: the recording device's run
  # ends on the single-player page).
  set(quickrace "")
  if(MODE STREQUAL "menus")
    string(CONCAT quickrace
    "# Return on the first entry opens the quick race's set-up: its picture\n"
    "# and texts; Down and Return enter the team tab, whose texts show the\n"
    "# committed team; Right twice turns the carousel (each swap animation\n"
    "# ends before the next press is read), the texts show the new team once\n"
    "# its delay is over, and Return confirms it.\n"
    "Menu\\single_player.mwf 2 key RETURN\n"
    "Menu\\quickrace.mwf 90 png ${WORK}/quickrace.png\n"
    "Menu\\quickrace.mwf 2 texts\n"
    "Menu\\quickrace.mwf 2 key DOWN\n"
    "Menu\\quickrace.mwf 2 key RETURN\n"
    "Menu\\team_sel.mwf 10 texts\n"
    "Menu\\team_sel.mwf 2 key RIGHT\n"
    "Menu\\team_sel.mwf 30 key RIGHT\n"
    "Menu\\team_sel.mwf 60 png ${WORK}/team.png\n"
    "Menu\\team_sel.mwf 2 texts\n"
    "Menu\\team_sel.mwf 2 key RETURN\n"
    "# Back on the tabs, Up to the race tab and Return: the game flow leaves\n"
    "# the menus for the race and opens its track's loading page: its\n"
    "# picture and texts, and the run ends while the race loads.\n"
    "Menu\\quickrace.mwf 10 key UP\n"
    "Menu\\quickrace.mwf 2 key RETURN\n"
    "Menu\\loading_champ_circuit.mwf 2 png ${WORK}/loading.png\n"
    "Menu\\loading_champ_circuit.mwf 1 texts\n")
  endif()
  file(WRITE "${WORK}/script.txt"
    "# The first logo movie plays behind the splash page: its picture while\n"
    "# the flow is in that movie's state (the same page stands over the\n"
    "# second logo and the intro), then Return skips it; the second logo and\n"
    "# the intro play to their end. The movie shows some frames after the\n"
    "# page on a quick machine. On a slow one the movie may end before the\n"
    "# script sees it: both steps are then dropped at the start page.\n"
    "?state:ZSTavrigo 30 png ${WORK}/splash.png\n"
    "?Menu\\splash.mwf 1 key RETURN\n"
    "# The start page: its picture once the way in from the loading page\n"
    "# (60 frames) is over, its texts, then Return.\n"
    "Menu\\start_page_pc.mwf 90 png ${WORK}/start.png\n"
    "Menu\\start_page_pc.mwf 2 texts\n"
    "Menu\\start_page_pc.mwf 2 key RETURN\n"
    "# The profile and the settings load; the autosave notice opens.\n"
    "Menu\\dialog_1btn.mwf 10 png ${WORK}/dialog.png\n"
    "Menu\\dialog_1btn.mwf 2 texts\n"
    "Menu\\dialog_1btn.mwf 2 key RETURN\n"
    "# The notice closes, the loading ends on the main menu: its picture once\n"
    "# the loading page's way out (60 frames) is over, its texts, then Down\n"
    "# and Return into the single-player page.\n"
    "Menu\\main_menu.mwf 90 png ${WORK}/main.png\n"
    "Menu\\main_menu.mwf 2 texts\n"
    "# Right twice scrolls the menu to Options (each swap animation ends\n"
    "# before the next press is read) and Return opens the options; Escape\n"
    "# leads back to the main menu, which shows Options again: Left twice\n"
    "# back to the first entry.\n"
    "Menu\\main_menu.mwf 2 key RIGHT\n"
    "Menu\\main_menu.mwf 20 key RIGHT\n"
    "Menu\\main_menu.mwf 20 key RETURN\n"
    "Menu\\options_PC.mwf 30 texts\n"
    "Menu\\options_PC.mwf 2 key ESCAPE\n"
    "Menu\\main_menu.mwf 30 texts\n"
    "Menu\\main_menu.mwf 2 key LEFT\n"
    "Menu\\main_menu.mwf 20 key LEFT\n"
    "Menu\\main_menu.mwf 20 key DOWN\n"
    "Menu\\main_menu.mwf 2 key RETURN\n"
    "Menu\\single_player.mwf 10 texts\n"
    "${quickrace}"
    "# Nothing after the last page is checked: the run quits at once.\n"
    "- 2 quit\n")
  set(script "QRB09_MENU_SCRIPT=${WORK}/script.txt")
  if(MODE STREQUAL "menus_recording")
    set(backend PL_GFX_BACKEND=recording)
  endif()
endif()
# Software rendering on a loaded machine is slow; the menu runs visit the
# options on their way, the race runs a lap.
set(timeout 300)
if(MODE MATCHES "^menus" OR MODE STREQUAL "escape")
  set(timeout 480)
elseif(MODE STREQUAL "attract" OR MODE STREQUAL "pitbox")
  # A race of 27 riders loads on a loaded machine; the time attack's race
  # and its pit box load.
  set(timeout 450)
elseif(MODE STREQUAL "race")
  # The second start's 300 s added, within the test's own limit.
  set(timeout 900)
endif()
# Frames drawn while a run waits on real-time clocks (a timed page, a
# movie, the race's lap) are work nobody looks at: the program starts at
# most 30 a second.
set(frameRate ORV_TEST_FRAME_RATE=30)
# The game's archives are opened from the working folder: the program
# runs from its own, as when the player starts it.
get_filename_component(programDir "${program}" DIRECTORY)
# A second start on the same settings folder, following "${WORK}/again.txt";
# its log comes back in err.
function(start_again)
  execute_process(
    WORKING_DIRECTORY "${programDir}"
    COMMAND ${server} ${CMAKE_COMMAND} -E env ${choice} "QRB09_MENU_SCRIPT=${WORK}/again.txt"
            ${backend} ${display} ${frameRate} "XDG_DATA_HOME=${WORK}/data" QRB09_EXIT_AFTER_FRAMES=${frames}
            "${program}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  message(STATUS "second start: exit code ${rc}\n${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the second start: expected exit code 0, got ${rc}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()
execute_process(
  WORKING_DIRECTORY "${programDir}"
  COMMAND ${server} ${CMAKE_COMMAND} -E env ${choice} ${script} ${backend} ${display} ${frameRate}
          "XDG_DATA_HOME=${WORK}/data" QRB09_EXIT_AFTER_FRAMES=${frames}
          "${program}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${timeout})
message(STATUS "exit code ${rc}\n${out}${err}")
# Where the race stood: its last states and the last log of its bikes.
function(race_story log out)
  string(REGEX MATCHALL "qrb2009: race state [0-9]+" states "${log}")
  list(LENGTH states n)
  set(first 0)
  if(n GREATER 12)
    math(EXPR first "${n} - 12")
  endif()
  set(story "")
  if(n GREATER 0)
    list(SUBLIST states ${first} 12 states)
    string(REPLACE ";" "\n" story "${states}")
  endif()
  string(REGEX MATCHALL "menu script: race state [0-9]+, clock [^\n]*\n(qrb2009: menu script: race weather [^\n]*\n)?(qrb2009: menu script: race bike [^\n]*\n)*"
         logs "${log}")
  list(LENGTH logs m)
  if(m GREATER 0)
    math(EXPR m "${m} - 1")
    list(GET logs ${m} last)
    string(APPEND story "\nthe race's last log: ${last}")
  endif()
  set(${out} "${story}" PARENT_SCOPE)
endfunction()
# A run cut off by the time limit, or a script step whose page never came:
# say where the run stood.
if(NOT rc MATCHES "^-?[0-9]+$")
  string(REGEX MATCHALL "qrb2009: (menu script|state|race state) [^\n]*" marks "${err}")
  list(LENGTH marks markCount)
  set(lastMark "nothing logged")
  if(markCount GREATER 0)
    math(EXPR markCount "${markCount} - 1")
    list(GET marks ${markCount} lastMark)
  endif()
  race_story("${err}" story)
  message(FATAL_ERROR "the run did not end within ${timeout} s (${rc}); its last step: ${lastMark}\n${story}")
endif()
if(err MATCHES "menu script: gave up[^\n]*")
  set(gaveUp "${CMAKE_MATCH_0}")
  race_story("${err}" story)
  message(FATAL_ERROR "the script stalled: ${gaveUp}\n${story}")
endif()
# The escape walk's pages show no missing dictionary entry.
if(MODE STREQUAL "escape" AND err MATCHES "menu script: text [^\n]*#UNDEF#[^\n]*")
  message(FATAL_ERROR "a page shows a missing text: ${CMAKE_MATCH_0}")
endif()

# LeakSanitizer's tracer, which stops every thread for the leak check at
# exit, can itself crash on a loaded machine (a fault of the tool, not of the
# game): the check did not run and the exit code is the tool's. Only a run
# that had closed in order counts by what it showed.
if(rc EQUAL 1 AND err MATCHES "Tracer caught signal [0-9]+[^\n]*\n[^\n]*LeakSanitizer has encountered a fatal error"
   AND err MATCHES "qrb2009: game flow shut down")
  message(WARNING "LeakSanitizer's tracer crashed at exit; this run had no leak check")
  set(rc 0)
endif()

if(MODE STREQUAL "nodata")
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "expected exit code 1, got ${rc}")
  endif()
  if(NOT err MATCHES "Error: The game's data file DATA.MIX is missing or damaged")
    message(FATAL_ERROR "the player was not told that Data.mix is missing")
  endif()
  if(err MATCHES "qrb2009: state ")
    message(FATAL_ERROR "the game flow started without its data")
  endif()
elseif(MODE STREQUAL "missing")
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
  # In the menus the jukebox's menu album is heard; no sound library the
  # menus ask for is missing.
  if(MODE STREQUAL "race")
    if(NOT err MATCHES "qrb2009: music: Music.menu_[ab]\\.wav playing")
      message(FATAL_ERROR "the menu album's songs were not heard")
    endif()
    if(err MATCHES "LoadLibrary: Unable to create the new lib")
      message(FATAL_ERROR "a sound library the menus ask for is missing")
    endif()
    # The race's sound reports: only the slot tables' lines, the music
    # commands, the ambience album's song count and its entry point;
    # anything else names a missing or damaged sound.
    string(REGEX MATCHALL "report: \\[(Sound|RaceAudio)\\][^\n]*" soundReports "${err}")
    foreach(line IN LISTS soundReports)
      if(NOT line MATCHES "(<=============|MusicMutex: |LoadAlbum: : Songs: [0-9]+$|ENTRY POINT [0-4]$)")
        message(FATAL_ERROR "a sound report in the run: ${line}")
      endif()
    endforeach()
  endif()
  # The start-up flow in order, then the orderly shutdown. The pages take
  # their time (five seconds of legal notice): a short run ends on the way.
  set(flow "")
  set(states StartGame InitRPG_1a InitRPG_2a)
  if(MODE STREQUAL "race")
    list(APPEND states ZStartView ZMainPage ZSinglePlayer ZQuickrace CreateQuickRace LoadingStart CheckIfTrackIsChanged
         CompleteLoading UnloadBoxRiders Race EndLoadingRace GameLoaded StartingGrid Game)
  endif()
  if(MODE MATCHES "^menus")
    list(APPEND states ZSLegals ZSTavrigo ZSQuorvanti EndSplash ZSIntro ZStartLoading DumpDB EndIntro IsEndLoadingNeeded
         ZEndLoading TestRaceEnd ZStartView ResetAllAndLoad InitSlots UninitSlots ApplyDashboardGameSettings
         EndStartup ZLoadingViewAfterStart AutoWarningEnd EndLoadingToMainPage ZMainPage ZOptions
         CamAnimBackToMainMenu ZMainPage ZSinglePlayer
         CamAnimToQuickrace ZQuickrace StopMusic CreateQuickRace)
    if(MODE STREQUAL "menus_recording")
      list(REMOVE_ITEM states CamAnimToQuickrace ZQuickrace StopMusic CreateQuickRace)
    endif()
  endif()
  if(MODE STREQUAL "attract")
    list(APPEND states ZStartView StopMusic CreateQuickRace LoadingStart Race GameLoaded Game)
  endif()
  if(MODE STREQUAL "corrupt")
    list(APPEND states ZStartView SettingsStart SettingsCorrupted SettingsFailedEnd EndStartup ZMainPage)
  endif()
  if(MODE STREQUAL "pitbox")
    list(APPEND states ZStartView ZMainPage ZSinglePlayer CamAnimToTimeAttack ZTimeAttack LoadingStart Race LoadBox
         EndLoadingRace PrepareRace BoxAPauseTimeAttack)
  endif()
  foreach(state ${states})
    string(APPEND flow "qrb2009: state ${state}\n.*")
  endforeach()
  if(NOT err MATCHES "${flow}qrb2009: quit requested.*qrb2009: game flow shut down")
    message(FATAL_ERROR "the start-up flow or the shutdown is missing from the log")
  endif()
  if(MODE STREQUAL "corrupt")
    foreach(line "menu script: text TXT_message: The saved game is damaged"
            "menu script: text TXT_BUTTON: Try again" "menu script: text TXT_BUTTON: Play without saving"
            "menu script: text TXT_BUTTON: Delete the save" "menu script: key RIGHT on Menu.dialog_3btn.mwf"
            "menu script: text TXT_menu: Single player" "menu script: quit")
      if(NOT err MATCHES "${line}")
        message(FATAL_ERROR "the menu script's log lacks: ${line}")
      endif()
    endforeach()
    file(SHA256 "${damaged}" kept)
    if(NOT kept STREQUAL damagedSum)
      message(FATAL_ERROR "playing without saving changed the damaged save")
    endif()
    # The question as its movie draws it: its panel, centred (a point left
    # of its middle on the 640 x 480 picture).
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/corrupt.png" 62,156
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the question's picture could not be read")
    endif()
    if(NOT probe MATCHES "62,156 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 20 OR CMAKE_MATCH_1 GREATER 40
       OR CMAKE_MATCH_3 LESS 55 OR CMAKE_MATCH_3 GREATER 85)
      message(FATAL_ERROR "the question's panel is not drawn")  # 30,40,70
    endif()
  endif()
  if(MODE STREQUAL "pitbox")
    # Every file the pit box names is there: the garage, the team's
    # pictures, the crew, the rider and his animation, the environment.
    string(REGEX MATCHALL "report: [^\n]*((Box|MeccaniciBox|RiderScene)[^\n]*did not load|Not Found!)[^\n]*"
           missing "${err}")
    if(missing)
      message(FATAL_ERROR "the pit box reported missing files: ${missing}")
    endif()
    # The garage right of the box page's buttons (the page covers the left
    # edge and the bottom bar): walls, floor, bike and crew in many
    # colours, none of them covering most of it (a scene not drawn leaves
    # one cleared colour there).
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/pitbox.png" at:1024x768 colours:300,100,1000,600 commonest:300,100,1000,600
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "pitbox: ${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the pit box's picture could not be read")
    endif()
    if(NOT probe MATCHES "colours:[0-9,]+ ([0-9]+)" OR CMAKE_MATCH_1 LESS 32)
      message(FATAL_ERROR "the pit box's picture is blank")
    endif()
    if(NOT probe MATCHES "commonest:[0-9,]+ ([0-9]+)" OR CMAKE_MATCH_1 GREATER 60)
      message(FATAL_ERROR "the pit box's picture is mostly one colour: the garage is not drawn")
    endif()
  endif()
  if(screen AND NOT err MATCHES "render targets created for ${screen}")
    message(FATAL_ERROR "the ${MODE} run did not draw at the ${screen} of its Config.ini")
  endif()
  if(MODE STREQUAL "attract")
    if(NOT err MATCHES "menu script: idle limit 5")
      message(FATAL_ERROR "the script did not shorten the start page's idle limit")
    endif()
    # The demo's riders move: some bike is metres away from its grid place.
    if(NOT err MATCHES "menu script: race bike [0-9]+: [1-9][0-9]+\\.[0-9] m from its grid place")
      message(FATAL_ERROR "the attract demo's riders do not move")
    endif()
    # 27 computer riders race on the sample track the seed picks, with no
    # grid show or formation lap before the start.
    if(err MATCHES "qrb2009: race state [234]\n"
       OR NOT err MATCHES "qrb2009: state Game\n.*qrb2009: race state 5\n.*qrb2009: race state 6\n.*qrb2009: race state 7\n")
      message(FATAL_ERROR "the attract demo did not count down from its grid straight into the race")
    endif()
    if(NOT err MATCHES "menu script: race state 7, clock [0-9.]+ s, 10000 laps, 27 bikes, 27 computer riders, track map_lagonero\n")
      message(FATAL_ERROR "the attract demo is not 27 computer riders racing on the lake circuit")
    endif()
    # Laps are counted: the race's log once the first lap is in shows a
    # rider with a lap and the field still racing.
    string(REGEX MATCHALL "menu script: race state 7[^\n]*\n(qrb2009: menu script: race weather [^\n]*\n)?(qrb2009: menu script: race bike [^\n]*\n)+" blocks "${err}")
    list(LENGTH blocks blockCount)
    set(lapped "")
    if(blockCount GREATER 0)
      list(GET blocks -1 lapped)
    endif()
    if(NOT lapped MATCHES "race bike [0-9]+: [^\n]*, [1-9][0-9]* laps, place")
      message(FATAL_ERROR "the attract demo counted no lap before the frame limit was set")
    endif()
    # The run ends at its frame limit, in the race, not by a quit step.
    if(err MATCHES "menu script: quit")
      message(FATAL_ERROR "the attract run was quit by its script")
    endif()
    if(NOT err MATCHES "qrb2009: frame limit ([0-9]+)\n")
      message(FATAL_ERROR "the attract run's frame limit was not set")
    endif()
    set(limit ${CMAKE_MATCH_1})
    if(NOT err MATCHES "qrb2009: ([0-9]+) frames run; closing" OR CMAKE_MATCH_1 LESS limit)
      message(FATAL_ERROR "the attract run closed before its frame limit (${limit})")
    endif()
  endif()
  if(MODE MATCHES "^menus" AND NOT err MATCHES "qrb2009: menu world 0x92D81390 behind the pit box")
    message(FATAL_ERROR "the menu world behind the pit box is missing from the log")
  endif()
  # The box's scene shows the selected rider's bike through the race's own
  # bike graphics, with its parts found.
  if(MODE MATCHES "^menus"
     AND NOT err MATCHES "qrb2009: box bike bike_[a-z]+: race rendering's graphics component \\([1-9][0-9]* objects, 2 exhausts\\)")
    message(FATAL_ERROR "the box's bike is not drawn by race rendering's graphics component")
  endif()
  if(MODE MATCHES "^menus")
    foreach(line "menu script: key RETURN on Menu.start_page_pc.mwf" "menu script: text [^:]*: Press START"
            "menu script: text [^:]*: QRB 09"
            "menu script: text TXT_message: This game saves your progress automatically"
            "menu script: text TXT_BUTTON: OK" "menu script: key RETURN on Menu.dialog_1btn.mwf"
            "menu script: text [^:]*: Main menu" "menu script: text TXT_menu: Single player"
            "menu script: text TXT_menu: Options" "menu script: key RIGHT on Menu.main_menu.mwf"
            "menu script: texts of Menu.options_PC.mwf" "menu script: text TXT_menu: Sound"
            "menu script: key ESCAPE on Menu.options_PC.mwf" "menu script: key LEFT on Menu.main_menu.mwf"
            "menu script: key DOWN on Menu.main_menu.mwf"
            "menu script: key RETURN on Menu.main_menu.mwf" "menu script: texts of Menu.single_player.mwf"
            "menu script: text TXT_menu: Quick race" "menu script: text TXT_menu: Championship"
            "menu script: quit")
      if(NOT err MATCHES "${line}")
        message(FATAL_ERROR "the menu script's log lacks: ${line}")
      endif()
    endforeach()
  endif()
  if(MODE STREQUAL "menus")
    foreach(line "menu script: texts of Menu.quickrace.mwf" "menu script: text TXT_btn_op: Team"
            "menu script: text TXT_btn_op: Track" "menu script: key RETURN on Menu.team_sel.mwf"
            "menu script: key RETURN on Menu.quickrace.mwf" "qrb2009: state LoadingStart"
            "menu script: text TXT_track_name: Valverde" "menu script: text TXT_speed_top: 296")
      if(NOT err MATCHES "${line}")
        message(FATAL_ERROR "the menu script's log lacks: ${line}")
      endif()
    endforeach()
    # The team tab shows the committed team on entering and another once the
    # carousel has turned twice.
    string(REGEX MATCHALL "menu script: text TXT_teamname: [^\n]*" teams "${err}")
    list(LENGTH teams teamTexts)
    if(NOT teamTexts EQUAL 2)
      message(FATAL_ERROR "the team tab's team name was not logged twice: ${teams}")
    endif()
    list(GET teams 0 firstTeam)
    list(GET teams 1 turnedTeam)
    if(firstTeam STREQUAL turnedTeam OR firstTeam MATCHES "#UNDEF#|: -$" OR turnedTeam MATCHES "#UNDEF#|: -$")
      message(FATAL_ERROR "turning the carousel did not show another team: ${teams}")
    endif()
  endif()
  if(MODE STREQUAL "menus" AND NOT EXISTS "${WORK}/splash.png")
    message(STATUS "the splashes passed before the script saw one: no picture of the logo movie")
  elseif(MODE STREQUAL "menus")
    # The logo movie behind the splash page, fitted as a 16:9 movie to the
    # 4:3 back buffer: black bars above and below, the emblem's red disc with
    # its white letter on the dark ground where the page draws nothing.
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/splash.png" at:1024x768 512,40 240,420 285,400 100,200
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the splash page's picture could not be read")
    endif()
    if(NOT probe MATCHES "512,40 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 GREATER 30 OR CMAKE_MATCH_2 GREATER 30
       OR CMAKE_MATCH_3 GREATER 30)
      message(FATAL_ERROR "the movie is not fitted between bars")
    endif()
    if(NOT probe MATCHES "240,420 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 150 OR CMAKE_MATCH_2 GREATER 80
       OR CMAKE_MATCH_3 GREATER 80)
      message(FATAL_ERROR "the logo's red emblem is not drawn")
    endif()
    if(NOT probe MATCHES "285,400 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 200 OR CMAKE_MATCH_2 LESS 200
       OR CMAKE_MATCH_3 LESS 200)
      message(FATAL_ERROR "the emblem's white letter is not drawn")
    endif()
    if(NOT probe MATCHES "100,200 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 GREATER 60 OR CMAKE_MATCH_2 GREATER 60
       OR CMAKE_MATCH_3 GREATER 70)
      message(FATAL_ERROR "the logo's dark ground is not drawn")
    endif()
    # The page's colours as its source fixes them, on the 4:3 menu screen
    # (points of the default 1024 x 768 back buffer): the dark left edge of the
    # background, the start button's plate (or its focused highlight), and
    # the white ink of the title.
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/start.png" at:1024x768 4,4 320,530 box:0,240,1024,320
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the start page's picture could not be read")
    endif()
    if(NOT probe MATCHES "4,4 ([0-9]+) ([0-9]+) ([0-9]+)")
      message(FATAL_ERROR "no background pixel")
    endif()
    if(CMAKE_MATCH_1 GREATER 40 OR CMAKE_MATCH_2 GREATER 40 OR CMAKE_MATCH_3 GREATER 60)
      message(FATAL_ERROR "the page background is not the page's dark edge")
    endif()
    if(NOT probe MATCHES "320,530 ([0-9]+) ([0-9]+) ([0-9]+)")
      message(FATAL_ERROR "no button pixel")
    endif()
    set(plate FALSE)
    if(CMAKE_MATCH_1 GREATER 45 AND CMAKE_MATCH_1 LESS 75 AND CMAKE_MATCH_3 GREATER 85 AND CMAKE_MATCH_3 LESS 115)
      set(plate TRUE)  # 60,70,100
    endif()
    if(CMAKE_MATCH_1 GREATER 240 AND CMAKE_MATCH_2 GREATER 125 AND CMAKE_MATCH_2 LESS 155 AND CMAKE_MATCH_3 LESS 20)
      set(plate TRUE)  # 255,140,0
    endif()
    if(NOT plate)
      message(FATAL_ERROR "the start button is not drawn")
    endif()
    if(NOT probe MATCHES "box:0,240,1024,320 ([0-9]+)" OR CMAKE_MATCH_1 LESS 200)
      message(FATAL_ERROR "the title shows no ink")
    endif()
    # The notice as its movie fixes it, centred on the menu screen: the
    # veil outside the panel, the panel, the focused OK button's highlight
    # and the ink of the message.
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/dialog.png" at:1024x768 20,20 150,250 400,540 box:128,340,896,420
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the dialog's picture could not be read")
    endif()
    if(NOT probe MATCHES "20,20 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 GREATER 30 OR CMAKE_MATCH_3 GREATER 40)
      message(FATAL_ERROR "the dialog's surroundings are not veiled")
    endif()
    if(NOT probe MATCHES "150,250 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 20 OR CMAKE_MATCH_1 GREATER 40
       OR CMAKE_MATCH_3 LESS 55 OR CMAKE_MATCH_3 GREATER 85)
      message(FATAL_ERROR "the dialog's panel is not drawn")  # 30,40,70
    endif()
    if(NOT probe MATCHES "400,540 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 240 OR CMAKE_MATCH_2 LESS 125
       OR CMAKE_MATCH_2 GREATER 155 OR CMAKE_MATCH_3 GREATER 20)
      message(FATAL_ERROR "the dialog's OK button does not show the focus")  # 255,140,0
    endif()
    if(NOT probe MATCHES "box:128,340,896,420 ([0-9]+)" OR CMAKE_MATCH_1 LESS 500)
      message(FATAL_ERROR "the dialog's message shows no ink")
    endif()
    # The main menu after the loading: the focused first entry's orange
    # highlight (above its label) and the white ink of the title.
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/main.png" at:1024x768 100,355 box:0,60,1024,120
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the main menu's picture could not be read")
    endif()
    if(NOT probe MATCHES "100,355 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 240 OR CMAKE_MATCH_2 LESS 125
       OR CMAKE_MATCH_2 GREATER 155 OR CMAKE_MATCH_3 GREATER 20)
      message(FATAL_ERROR "the main menu's first entry does not show the focus")  # 255,140,0
    endif()
    if(NOT probe MATCHES "box:0,60,1024,120 ([0-9]+)" OR CMAKE_MATCH_1 LESS 500)
      message(FATAL_ERROR "the main menu's title shows no ink")
    endif()
    # The quick race's tabs: the race tab focused (orange), the team tab's
    # plate below it, and the title's ink.
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/quickrace.png" at:1024x768 150,170 150,270 box:0,60,1024,120
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the quick race's picture could not be read")
    endif()
    if(NOT probe MATCHES "150,170 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 240 OR CMAKE_MATCH_2 LESS 125
       OR CMAKE_MATCH_2 GREATER 155 OR CMAKE_MATCH_3 GREATER 20)
      message(FATAL_ERROR "the quick race's race tab does not show the focus")  # 255,140,0
    endif()
    if(NOT probe MATCHES "150,270 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 45 OR CMAKE_MATCH_1 GREATER 75
       OR CMAKE_MATCH_3 LESS 85 OR CMAKE_MATCH_3 GREATER 115)
      message(FATAL_ERROR "the quick race's team tab is not drawn")  # 60,70,100
    endif()
    if(NOT probe MATCHES "box:0,60,1024,120 ([0-9]+)" OR CMAKE_MATCH_1 LESS 500)
      message(FATAL_ERROR "the quick race's title shows no ink")
    endif()
    # The team tab while edited: the team in focus in the middle of the
    # carousel (orange round its logo), its logo in the team's colour (a
    # blank plate is white), its neighbour's plate, and the first rating
    # bar's first notch.
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/team.png" at:1024x768 435,200 455,175 243,200 box:0,265,1024,560
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the team tab's picture could not be read")
    endif()
    if(NOT probe MATCHES "435,200 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 240 OR CMAKE_MATCH_2 LESS 125
       OR CMAKE_MATCH_2 GREATER 155 OR CMAKE_MATCH_3 GREATER 20)
      message(FATAL_ERROR "the team tab's carousel does not show the team in focus")  # 255,140,0
    endif()
    if(NOT probe MATCHES "455,175 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 GREATER 100 OR CMAKE_MATCH_2 LESS 140
       OR CMAKE_MATCH_2 GREATER 190 OR CMAKE_MATCH_3 LESS 140 OR CMAKE_MATCH_3 GREATER 190)
      message(FATAL_ERROR "the team in focus shows no logo")  # 71,166,162: Meridian's
    endif()
    if(NOT probe MATCHES "243,200 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 LESS 45 OR CMAKE_MATCH_1 GREATER 75
       OR CMAKE_MATCH_3 LESS 85 OR CMAKE_MATCH_3 GREATER 115)
      message(FATAL_ERROR "the team tab's carousel is not drawn")  # 60,70,100
    endif()
    # The information is small text: drawn at 640 x 480 its thin strokes
    # keep about a quarter of the light pixels they have at 1024 x 768.
    if(NOT probe MATCHES "box:0,265,1024,560 ([0-9]+)" OR CMAKE_MATCH_1 LESS 500)
      message(FATAL_ERROR "the team tab shows no information")
    endif()
  endif()
  if(MODE STREQUAL "menus")
    if(err MATCHES "Set a Flash file name first|Cannot open the loading screen")
      message(FATAL_ERROR "the race's loading page did not open")
    endif()
    # The track's loading page (the 4:3 screen shows the page's middle):
    # the green band under the title, the record's plate and the ink of the
    # track's name in the title box.
    execute_process(COMMAND "${PNG_PROBE}" "${WORK}/loading.png" at:1024x768 512,134 244,320 box:0,21,1024,117
                    RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
    message(STATUS "${probe}")
    if(NOT prc EQUAL 0)
      message(FATAL_ERROR "the loading page's picture could not be read")
    endif()
    if(NOT probe MATCHES "512,134 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 GREATER 20 OR CMAKE_MATCH_2 LESS 130
       OR CMAKE_MATCH_2 GREATER 170 OR CMAKE_MATCH_3 LESS 70 OR CMAKE_MATCH_3 GREATER 110)
      message(FATAL_ERROR "the loading page's band is not drawn")  # 0,150,90
    endif()
    if(NOT probe MATCHES "244,320 ([0-9]+) ([0-9]+) ([0-9]+)" OR CMAKE_MATCH_1 GREATER 30 OR CMAKE_MATCH_2 LESS 34
       OR CMAKE_MATCH_2 GREATER 54 OR CMAKE_MATCH_3 LESS 26 OR CMAKE_MATCH_3 GREATER 46)
      message(FATAL_ERROR "the loading page's record plate is not drawn")  # 18,44,36
    endif()
    if(NOT probe MATCHES "box:0,21,1024,117 ([0-9]+)" OR CMAKE_MATCH_1 LESS 300)
      message(FATAL_ERROR "the loading page's track name shows no ink")
    endif()
  endif()
  if(MODE STREQUAL "race")
    # The race's states in their order, from the pre-start grid to the flag.
    set(raceStates "")
    foreach(state 1 2 3 4 5 6 7 8)
      string(APPEND raceStates "qrb2009: race state ${state}\n.*")
    endforeach()
    if(NOT err MATCHES "${raceStates}menu script: quit")
      message(FATAL_ERROR "the race did not run through its states to the flag")
    endif()
    # At the flag the player has crossed the line; his place decides
    # whether the podium opens.
    if(NOT err MATCHES "qrb2009: race state 8\n.*menu script: race bike [0-9]+ \\(player\\): [^\n]*place ([0-9]+), finished")
      message(FATAL_ERROR "the player's bike had not crossed the line at the flag")
    endif()
    set(playerPlace ${CMAKE_MATCH_1})
    # The quick race recorded the player's lap for the telemetry page: lap A
    # has a time and most of the test ring's racing line (a standing start
    # leaves the first points behind the grid unrecorded).
    if(NOT err MATCHES "menu script: telemetry lap A ([0-9]+)\\.[0-9]+ s, ([0-9]+) of ([0-9]+) points[^\n]*track map_testring")
      message(FATAL_ERROR "the quick race's lap is not on the telemetry page")
    endif()
    math(EXPR telemetryHalf "${CMAKE_MATCH_3} / 2")
    if(CMAKE_MATCH_1 LESS 20 OR CMAKE_MATCH_2 LESS_EQUAL telemetryHalf)
      message(FATAL_ERROR "the telemetry page's lap is not the lap ridden: ${CMAKE_MATCH_0}")
    endif()
    # After the flag: the results, the podium when the player stands on it
    # (not otherwise), the way out of the race with the autosave, the quick
    # race's set-up, the single-player page and the main menu.
    set(podium RemoveBoxToPodium Podium)
    if(playerPlace GREATER 3)
      set(podium "")
      if(err MATCHES "qrb2009: state (RemoveBoxToPodium|Podium)\n")
        message(FATAL_ERROR "the podium opened for a player in place ${playerPlace}")
      endif()
    endif()
    set(after "")
    foreach(state RaceResultsInRace ${podium} ExitRace LoadingEndRace DestroyQuickRace TestReward
            SaveSettings SettingsEnd TestRaceEnd ZQuickrace ZSinglePlayer ZMainPage)
      string(APPEND after "qrb2009: state ${state}\n.*")
    endforeach()
    if(NOT err MATCHES "race state 8\n.*${after}menu script: quit")
      message(FATAL_ERROR "after the flag (player in place ${playerPlace}) the flow did not lead through the results, "
                          "the podium if due and the autosave to the main menu")
    endif()
    # The pictures on the way: each shows a drawn frame (many colours), and
    # each differs from the one before.
    set(shots shot1_main shot2_grid shot3_race shot4_results)
    if(playerPlace LESS_EQUAL 3)
      list(APPEND shots shot5_podium)
    endif()
    set(previous "")
    foreach(shot ${shots})
      set(args colours commonest)
      if(previous)
        list(APPEND args "diff:${WORK}/${previous}.png")
      endif()
      execute_process(COMMAND "${PNG_PROBE}" "${WORK}/${shot}.png" ${args} RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
      message(STATUS "${shot}: ${probe}")
      if(NOT prc EQUAL 0)
        message(FATAL_ERROR "the picture ${shot}.png could not be read")
      endif()
      if(NOT probe MATCHES "colours ([0-9]+)" OR CMAKE_MATCH_1 LESS 32)
        message(FATAL_ERROR "the picture ${shot}.png is blank")
      endif()
      # The grid and the race show the race world: track, verges and bikes
      # under the sky. The sky alone under the HUD covers nine tenths.
      if(shot MATCHES "grid|race" AND (NOT probe MATCHES "commonest ([0-9]+)" OR CMAKE_MATCH_1 GREATER 80))
        message(FATAL_ERROR "the picture ${shot}.png is mostly one colour: the race world is not drawn")
      endif()
      # At least a thousand pixels changed from the picture before (the
      # HUD's figures alone change that many between the grid and the race).
      if(previous AND (NOT probe MATCHES "diff:[^ ]* ([0-9]+)" OR CMAKE_MATCH_1 LESS 1000))
        message(FATAL_ERROR "the picture ${shot}.png hardly differs from ${previous}.png")
      endif()
      set(previous ${shot})
    endforeach()
    # The podium's sign above the winner shows the test ring's picture (its
    # red, white only in the ring), not the sign's blank white (points of a
    # 1024 x 768 picture, scaled to the 640 x 480 one).
    if(playerPlace LESS_EQUAL 3)
      execute_process(COMMAND "${PNG_PROBE}" "${WORK}/shot5_podium.png" 262,134 320,125 375,134
                      RESULT_VARIABLE prc OUTPUT_VARIABLE probe)
      message(STATUS "podium sign: ${probe}")
      string(REGEX MATCHALL "[0-9]+,[0-9]+ [0-9]+ [0-9]+ [0-9]+" points "${probe}")
      set(red 0)
      foreach(point ${points})
        if(point MATCHES "[0-9]+,[0-9]+ ([0-9]+) ([0-9]+) ([0-9]+)" AND CMAKE_MATCH_1 GREATER 99
           AND CMAKE_MATCH_2 LESS 91 AND CMAKE_MATCH_3 LESS 91)
          math(EXPR red "${red} + 1")
        endif()
      endforeach()
      if(NOT prc EQUAL 0 OR red LESS 2)
        message(FATAL_ERROR "the podium's sign does not show the track's picture")
      endif()
    endif()
    # The race is drawn in its own world, with the grid scene around it.
    if(NOT err MATCHES "qrb2009: race world 0xF388812B of race type [01], with the grid scene")
      message(FATAL_ERROR "the race's world was not made")
    endif()
    # Every bike of the race is drawn with its sample model.
    if(NOT err MATCHES "qrb2009: ([0-9]+) of ([0-9]+) bikes drawn with their models")
      message(FATAL_ERROR "the race's bikes were not logged")
    endif()
    if(NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2 OR CMAKE_MATCH_1 EQUAL 0)
      message(FATAL_ERROR "not every bike was drawn with its model: ${CMAKE_MATCH_0}")
    endif()
    if(NOT err MATCHES "menu script: hold UP for [0-9]+ frames on state:Game")
      message(FATAL_ERROR "the throttle was not held from the start of the race")
    endif()
    # The way out shows the result of the race just run.
    string(REGEX MATCH "texts of Menu.loading_exit_qrace.mwf.*key RETURN on state:ZEndLoading" exitPage "${err}")
    if(NOT exitPage MATCHES "text [^:\n]*: Race results")
      message(FATAL_ERROR "the way out of the race did not show the race's result")
    endif()
    # The results list each place once, one a rider.
    string(REGEX MATCH "texts of Menu.race_result.mwf.*key RETURN on Menu.race_result.mwf" results "${err}")
    string(REGEX MATCHALL "text TXT_pos: [0-9]+" places "${results}")
    list(LENGTH places placeCount)
    list(REMOVE_DUPLICATES places)
    list(LENGTH places distinctPlaces)
    if(NOT placeCount EQUAL 6 OR NOT distinctPlaces EQUAL 6)
      message(FATAL_ERROR "the results do not list the six riders once each: ${places}")
    endif()
    string(REGEX MATCHALL "text TXT_rider: [^\n]+" riders "${results}")
    list(REMOVE_DUPLICATES riders)
    list(LENGTH riders riderCount)
    if(NOT riderCount EQUAL 6)
      message(FATAL_ERROR "the results do not name six riders once each: ${riders}")
    endif()
    if(results MATCHES "#UNDEF#")
      message(FATAL_ERROR "the results show a text missing from the dictionaries")
    endif()
    # The riders on the winner's lap show their race times (over the line,
    # or estimated when the player took the flag), in increasing order down
    # the table; the lapped ones show their laps behind.
    string(REPLACE "text TXT_pos: " ";" rows "${results}")
    list(REMOVE_AT rows 0)
    set(lastTime -1)
    set(timed 0)
    foreach(row ${rows})
      # The point between the seconds and the hundredths is a text of its own.
      if(row MATCHES "TXT_Lap: [^\n]*\n[^\n]*(text TXT_minutes: ([0-9]+)\n[^\n]*text TXT_minbar[^\n]*\n[^\n]*)?text TXT_second: ([0-9]+)\n([^\n]*text : [.]\n)?[^\n]*text TXT_millisecond: ([0-9]+)")
        set(minutes 0)
        if(CMAKE_MATCH_2)
          set(minutes ${CMAKE_MATCH_2})
        endif()
        math(EXPR time "(${minutes} * 60 + ${CMAKE_MATCH_3}) * 100 + ${CMAKE_MATCH_5}")
        if(time LESS lastTime)
          message(FATAL_ERROR "the results' times do not increase down the table: ${results}")
        endif()
        set(lastTime ${time})
        math(EXPR timed "${timed} + 1")
      endif()
    endforeach()
    if(timed LESS 1)
      message(FATAL_ERROR "the results show no finisher's time")
    endif()
    # One lap on the short track, every rider on it.
    if(NOT err MATCHES "menu script: race state 7, clock [0-9.]+ s, 1 laps, ([0-9]+) bikes")
      message(FATAL_ERROR "the race was not logged")
    endif()
    set(bikes ${CMAKE_MATCH_1})
    # Some way after the green light (how far depends on the machine) every
    # bike has left its grid place: the last log before the quit.
    string(REGEX MATCHALL "menu script: race state 7, clock [0-9.]+ s[^\n]*\n(qrb2009: menu script: race weather [^\n]*\n)?(qrb2009: menu script: race bike [^\n]*\n)+"
           logs "${err}")
    list(LENGTH logs count)
    math(EXPR last "${count} - 1")
    set(racing "")
    if(count GREATER 1)
      list(GET logs ${last} racing)
    endif()
    string(REGEX MATCHALL "menu script: race bike [0-9]+[^\n]*" lines "${racing}")
    set(moved 0)
    foreach(line ${lines})
      # Half a metre or more (a bike at rest shows 0.1).
      if(line MATCHES ": ([0-9]+)\\.([0-9]) m from its grid place")
        if(CMAKE_MATCH_1 GREATER 0 OR CMAKE_MATCH_2 GREATER 4)
          math(EXPR moved "${moved} + 1")
        endif()
      endif()
    endforeach()
    if(moved LESS bikes)
      message(FATAL_ERROR "only ${moved} of ${bikes} bikes left their grid places: ${racing}")
    endif()
    # The player's bike among them, ridden on the keyboard.
    if(NOT racing MATCHES "race bike [0-9]+ \\(player\\): [0-9]+\\.[0-9] m")
      message(FATAL_ERROR "the player's bike was not logged: ${racing}")
    endif()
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
if(MODE STREQUAL "corrupt")
  # A second start on the same folder: Right twice to "delete the save",
  # then "yes" to the question that follows; the deletion's message and
  # its end, and the start goes on as without a save.
  file(WRITE "${WORK}/again.txt"
    "- 0 deadline 150\n"
    "Menu\\start_page_pc.mwf 60 key RETURN\n"
    "Menu\\dialog_3btn.mwf 30 key RIGHT\n"
    "Menu\\dialog_3btn.mwf 10 key RIGHT\n"
    "Menu\\dialog_3btn.mwf 10 key RETURN\n"
    "Menu\\dialog_2btn.mwf 30 texts\n"
    "Menu\\dialog_2btn.mwf 2 key RIGHT\n"
    "Menu\\dialog_2btn.mwf 10 key RETURN\n"
    "state:ZLoadingViewAfterStart 30 key RETURN\n"
    "Menu\\main_menu.mwf 60 texts\n"
    "Menu\\main_menu.mwf 2 quit\n")
  start_again()
  set(flow "")
  foreach(state SettingsCorrupted DeleteQ DeleteSettingsDialog DeleteSuccessful SettingsStart EndStartup
          ZLoadingViewAfterStart ZMainPage)
    string(APPEND flow "qrb2009: state ${state}\n.*")
  endforeach()
  if(NOT err MATCHES "${flow}menu script: text TXT_menu: Single player.*menu script: quit")
    message(FATAL_ERROR "deleting the damaged save did not lead on to the main menu")
  endif()
  if(NOT err MATCHES "menu script: text TXT_message: Delete the saved game")
    message(FATAL_ERROR "the deletion was not asked for again")
  endif()
  if(EXISTS "${damaged}")
    message(FATAL_ERROR "the damaged save was not deleted")
  endif()
endif()
if(MODE STREQUAL "options")
  # The effects volume as the audio tab showed it: its first slider's value.
  function(effects_volumes log out)
    string(REGEX MATCHALL "menu script: texts of Menu.op_audio.mwf\n(qrb2009: menu script: text [^\n]*\n)*" blocks
                 "${log}")
    set(values "")
    foreach(block ${blocks})
      if(block MATCHES "menu script: text TXT_op_value_ls: ([0-9]+)")
        list(APPEND values ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set(${out} ${values} PARENT_SCOPE)
  endfunction()
  effects_volumes("${err}" first)
  list(LENGTH first shown)
  if(NOT shown EQUAL 2)
    message(FATAL_ERROR "the audio tab's effects volume was not shown before and after the change: ${first}")
  endif()
  list(GET first 0 before)
  list(GET first 1 after)
  if(after EQUAL before)
    message(FATAL_ERROR "Left did not lower the effects volume (${before})")
  endif()
  if(NOT err MATCHES "key ESCAPE on Menu.options_PC.mwf\n.*qrb2009: state SaveSettings\n.*qrb2009: state ZMainPage\n.*menu script: quit")
    message(FATAL_ERROR "leaving the options after the change did not save the settings on the way to the main menu")
  endif()
  set(rebound "text : Reverse\n[^\n]*menu script: text TXT_setup: M\n")
  set(custom "text TXT_op_name: Layout\n[^\n]*menu script: text TXT_config: Custom\n")
  if(NOT err MATCHES "${rebound}" OR NOT err MATCHES "${custom}")
    message(FATAL_ERROR "M was not bound to Reverse with a custom layout on the controls tab")
  endif()
  if(NOT err MATCHES "texts of Menu.dialog_3btn.mwf\n[^\n]*menu script: text TXT_message: Keep the new controls")
    message(FATAL_ERROR "leaving the controls tab did not ask whether to keep the new controls")
  endif()
  set(first_start_log "${err}")
  start_again()
  set(second_start_log "${err}")
  effects_volumes("${err}" second)
  if(NOT second STREQUAL "${after}")
    message(FATAL_ERROR "the second start shows the effects volume ${second}, not the saved ${after}")
  endif()
  message(STATUS "effects volume: ${before} lowered to ${after}, shown again after a restart")
  # The key bound on the controls tab and the custom layout come back with
  # the saved settings.
  if(NOT second_start_log MATCHES "${rebound}" OR NOT second_start_log MATCHES "${custom}")
    message(FATAL_ERROR "the second start lost the key bound to Reverse or the custom layout")
  endif()
  # The centre-screen page: opened from the display tab at 0 across, moved
  # two steps right and kept; the second start opens it at +4.
  set(centre "texts of Menu.center_screen.mwf\n(qrb2009: menu script: text [^\n]*\n)*[^\n]*text TXT_offset_x: ")
  if(NOT first_start_log MATCHES "state ZCenterScreen")
    message(FATAL_ERROR "F1 on the display tab did not open the centre-screen page")
  endif()
  if(NOT first_start_log MATCHES "${centre}0\n" OR NOT first_start_log MATCHES "${centre}\\+4\n")
    message(FATAL_ERROR "the centre-screen page did not move the picture from 0 to +4")
  endif()
  if(NOT second_start_log MATCHES "${centre}\\+4\n")
    message(FATAL_ERROR "the second start lost the screen offset")
  endif()
endif()
if(MODE STREQUAL "race")
  # The race's autosave wrote the save.
  file(GLOB saves "${WORK}/data/Tavrigo/QRB09/Saves/*/savedata.dat")
  if(NOT saves)
    message(FATAL_ERROR "no save after the race")
  endif()
  # A second start on the same settings folder: the flow loads the save
  # (LoadSettings, not the first start's failed load), the autosave notice
  # is confirmed and the main menu reached; the quit leaves the save as it
  # was.
  list(GET saves 0 save)
  file(SHA256 "${save}" saved)
  # The test ring's record as the first start showed it on the track tab.
  set(firstRecord "")
  string(REGEX MATCH "texts of Menu.track_sel.mwf[^\n]*\n(qrb2009: menu script: text [^\n]*\n|qrb2009: report: [^\n]*\n)+" trackTexts "${err}")
  if(trackTexts MATCHES "text TXT_tlength: 1.0 km\n.*text TXT_rtime: ([^\n]*)")
    set(firstRecord "${CMAKE_MATCH_1}")
  endif()
  if(firstRecord STREQUAL "")
    message(FATAL_ERROR "the track tab did not show the test ring's record: ${trackTexts}")
  endif()
  # The second start also opens the quick race's track tab and turns its
  # carousel once round (wherever it starts), logging each track.
  file(WRITE "${WORK}/again.txt"
    "- 0 deadline 120\n"
    "Menu\\start_page_pc.mwf 60 key RETURN\n"
    "Menu\\dialog_1btn.mwf 10 key RETURN\n"
    "Menu\\main_menu.mwf 60 texts\n"
    "Menu\\main_menu.mwf 2 key DOWN\n"
    "Menu\\main_menu.mwf 2 key RETURN\n"
    "Menu\\single_player.mwf 10 key RETURN\n"
    "Menu\\quickrace.mwf 60 key DOWN\n"
    "Menu\\quickrace.mwf 2 key DOWN\n"
    "Menu\\quickrace.mwf 2 key DOWN\n"
    "Menu\\quickrace.mwf 2 key RETURN\n"
    "Menu\\track_sel.mwf 60 texts\n"
    "Menu\\track_sel.mwf 2 key RIGHT\n"
    "Menu\\track_sel.mwf 40 texts\n"
    "Menu\\track_sel.mwf 2 key RIGHT\n"
    "Menu\\track_sel.mwf 40 texts\n"
    "Menu\\track_sel.mwf 2 key RIGHT\n"
    "Menu\\track_sel.mwf 40 texts\n"
    "Menu\\track_sel.mwf 2 quit\n")
  start_again()
  set(flow "")
  foreach(state ZStartView SettingsStart LoadSettings SettingsEnd EndStartup ZLoadingViewAfterStart ZMainPage)
    string(APPEND flow "qrb2009: state ${state}\n.*")
  endforeach()
  if(NOT err MATCHES "${flow}menu script: text TXT_menu: Single player.*menu script: quit")
    message(FATAL_ERROR "the second start did not load the save on the way to the main menu")
  endif()
  if(err MATCHES "qrb2009: state SettingsFailedEnd")
    message(FATAL_ERROR "the second start did not take the save")
  endif()
  file(SHA256 "${save}" again)
  if(NOT again STREQUAL saved)
    message(FATAL_ERROR "the second start changed the save")
  endif()
  # The player's lap beat the test ring's sample record: the track tab
  # shows the stored record in its place.
  string(REGEX MATCHALL "texts of Menu.track_sel.mwf[^\n]*\n(qrb2009: menu script: text [^\n]*\n|qrb2009: report: [^\n]*\n)+" pages "${err}")
  set(againRecord "")
  foreach(page ${pages})
    if(page MATCHES "text TXT_tlength: 1.0 km\n.*text TXT_rtime: ([^\n]*)")
      set(againRecord "${CMAKE_MATCH_1}")
    endif()
    if(page MATCHES "#UNDEF#")
      message(FATAL_ERROR "the track tab shows a text missing from the dictionaries: ${page}")
    endif()
  endforeach()
  if(againRecord STREQUAL "" OR againRecord STREQUAL firstRecord)
    message(FATAL_ERROR "the second start did not show the player's record on the test ring "
                        "('${againRecord}', the sample's '${firstRecord}')")
  endif()
  message(STATUS "the test ring's record: ${firstRecord} before the race, ${againRecord} after it")
endif()
