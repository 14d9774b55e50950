# The same riders on the same grid do not finish every race in the same
# order: the computer riders' start reactions (and later their mistakes)
# draw on the race's seed, which the game takes from the clock. So the two
# races of a weekend, which share one grid, differ. A one-lap race on the
# short ring shows it most: without a start reaction every rider keeps his
# grid place to the flag.
#   RACESIM the built tool (run in its folder, beside the game data).
get_filename_component(bin "${RACESIM}" DIRECTORY)
set(orders "")
foreach(seed 1 2 3 4)
  execute_process(COMMAND "${RACESIM}" --track TestRing --riders 5 --laps 1 --no-human --race-seed ${seed}
                  WORKING_DIRECTORY "${bin}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "racesim --race-seed ${seed} failed (${rc}):\n${out}")
  endif()
  string(REGEX MATCHALL "\n +[0-9]+ +[0-9]+ rider #[0-9]+" rows "${out}")
  list(LENGTH rows count)
  if(NOT count EQUAL 6 OR out MATCHES "on track")
    message(FATAL_ERROR "race seed ${seed}: standings incomplete (${count} rows):\n${out}")
  endif()
  set(order "")
  foreach(row ${rows})
    string(REGEX REPLACE "\n +[0-9]+ +[0-9]+ rider #([0-9]+)" "\\1" rider "${row}")
    string(APPEND order "${rider}.")
  endforeach()
  list(APPEND orders "${order}")
endforeach()
list(REMOVE_DUPLICATES orders)
list(LENGTH orders distinct)
if(distinct LESS 2)
  message(FATAL_ERROR "four race seeds, one finishing order (${orders}): the races ignore their seed")
endif()
