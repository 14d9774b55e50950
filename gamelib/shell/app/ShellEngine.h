// The engine the game shell works with: the behaviour hands it over when it
// starts (tests give theirs). Jobs go to its thread manager and the
// operations that wait for the synchronisation point use its frame-skip
// flag. Null until given, and the shell then reports and skips what needs it.
#pragma once

namespace ORV {
class CEngine;
class CThreadManager;
}  // namespace ORV

namespace Shell {

void SetEngine(ORV::CEngine* engine);
ORV::CEngine* GetEngine();
// The engine's thread manager; null without an engine.
ORV::CThreadManager* GetThreadManager();

}  // namespace Shell
