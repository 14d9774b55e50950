/*
 * Predicates that ignore the state passed in and answer from the installed neighbours or the game
 * flow flags. The database must be installed before a condition that reads it is asked.
 */
#include "gamelib/shell/flow/OnlineFlowConditions.h"

#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

namespace {
constexpr int32_t kOnlineQualifyingSessionKind = 3;

// Answers 0 without a manager, so neither lobby constant may be 0 if the conditions are to be
// false then.
int32_t OnlineLobbyEntryKind() {
  IKD_OnlineManager* manager = Shell::Neighbours().onlineManager;
  return manager ? manager->GetLobbyEntryKind() : 0;
}
}  // namespace

bool IsCreatedLobby(CFSMState*) { return OnlineLobbyEntryKind() == IKD_OnlineManager::kLobbyCreated; }

bool IsQuickMatchLobby(CFSMState*) { return OnlineLobbyEntryKind() == IKD_OnlineManager::kLobbyQuickMatch; }

bool IsBackToLobby(CFSMState*) {
  IKD_OnlineManager* manager = Shell::Neighbours().onlineManager;
  return manager && manager->GetSession() && Shell::Neighbours().database->GetOnlineMatchKind() == 1 &&
         manager->IsPostRace();
}

bool IsMatchmakingError(CFSMState*) { return GameFlowFlags().m_iOnlineErrorKind == 1; }

bool IsGameError(CFSMState*) { return GameFlowFlags().m_iOnlineErrorKind == 2; }

// The race kind counts only in game mode 11; in mode 10, which the login check sets, the answer is
// false.
bool IsOnlineQualification(CFSMState*) {
  IKD_GameDatabase* database = Shell::Neighbours().database;
  return database->GetGameMode() == 11 && database->GetOnlineRaceKind() == kOnlineQualifyingSessionKind;
}

bool IsTeamChampionship(CFSMState*) { return Shell::Neighbours().database->IsOnlineTeamChampionship(); }
