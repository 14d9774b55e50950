// The module's three fixed list pools. The game module's registration
// function makes them before any game code runs (a program without that
// function gets them with its first list); they are given back when the
// library unloads, and a list given back after that is ignored. Their
// sizes bound the whole game-flow graph and every listener registration:
// 810 transition lists with 2430 transitions, 150 state lists with 810
// entries, 60 listener lists with 120 registrations.
#pragma once

#include <cstdint>

#include "libs/genericlib/PooledList.h"

class IObject;
class CFSMState;
struct SKD_FSMTransition;

namespace GenericLib {

constexpr uint32_t kTransitionLists = 810;
constexpr uint32_t kTransitionNodes = 2430;
constexpr uint32_t kStateLists = 150;
constexpr uint32_t kStateNodes = 810;
constexpr uint32_t kListenerLists = 60;
constexpr uint32_t kListenerNodes = 120;

void CreateModulePools();
bool AreModulePoolsMade();

SKD_ListPool<SKD_FSMTransition>* GetTransitionPool();
SKD_ListPool<CFSMState*>* GetStateListPool();
SKD_ListPool<IObject*>* GetListenerPool();

}  // namespace GenericLib
