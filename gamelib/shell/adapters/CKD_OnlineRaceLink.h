// CKD_OnlineRaceLink: the online race's network session while the shell
// runs an online race. Before the race is made from online parameters it
// installs the race session over the online manager's current session
// (the race refuses to be made without one), and makes the race's standings
// the online manager's snapshot source, which the host sends spectators
// while its match is in game. Both go when the race goes, after the race's
// teardown said its last word on the network.
#pragma once

class CKD_OnlineRaceLink {
 public:
  // For a race about to be made from parameters with the online flag: the
  // race's session installed; false (nothing installed) without an online
  // session. A session installed already stays.
  static bool Install();
  // The race's session goes; nothing when none is installed.
  static void Uninstall();
  static bool IsInstalled();
  // Before the race is destroyed: the online overlay stops hearing it (a
  // quit from the race skips the flow's way out that would disable it).
  static void ForgetRace();
};
