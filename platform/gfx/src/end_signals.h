// The signals that ask the program to end (SIGINT, SIGTERM, SIGHUP), caught
// by the platform itself rather than by SDL: SDL catches only the first
// two and puts the default action back when its event system stops, so a
// hang-up, or a second signal arriving while the program shuts down, ended
// it on the spot with the saves half written. Once caught, they stay
// caught for the life of the process; each only notes that the end was
// asked, and the event system reports it as a Quit.
#pragma once

namespace pl::gfx::detail {

// Installs the handlers (once a process). A signal the program was started
// ignoring (a hang-up under nohup) stays ignored.
void CatchEndSignals();
// True once per run of signals noted since the last call.
bool TakeEndSignal();

}  // namespace pl::gfx::detail
