// The transition conditions of the game flow, by name. A plain condition
// takes the state that looks for a transition; a condition with data also
// takes the event and the transition's parameter (a game mode, a session,
// a flag given as an intptr_t in the user-data word). Some act and answer
// true, so that taking the transition performs the action; while a menu
// only looks the transition up (CFSMState::IsLookingUp) they answer without
// acting, so the action runs once, when the machine takes it. Game mode and
// race session are the database's current values; a championship event is
// game mode 4, or game mode 3 in the championship's weekend.
#pragma once

#include <cstdint>

class CFSMState;

// Packs an integer parameter into a transition's user-data word.
inline void* FlowParam(intptr_t value) { return reinterpret_cast<void*>(value); }

// Game mode and session tests.
bool IsGameMode(CFSMState* state, const char* event, void* mode);
bool IsWeekendMode(CFSMState* state);
bool IsOnlineChampionship(CFSMState* state);
bool IsRaceSession(CFSMState* state, const char* event, void* session);
bool IsRaceSessionTwo(CFSMState* state);
bool IsRaceSessionTwelve(CFSMState* state);
bool IsFreePracticeSession(CFSMState* state);
bool IsQualifyingSession(CFSMState* state);
bool IsSuperpoleSession(CFSMState* state);
bool IsWarmupSession(CFSMState* state);
bool IsWeekendEnd(CFSMState* state);
bool IsWeekendSecondRace(CFSMState* state);
bool IsWeekendRaceSession(CFSMState* state);
bool IsSingleWeekendSession2(CFSMState* state);
bool StartsFromBox(CFSMState* state);
bool ShowsHighlights(CFSMState* state);
bool IsChampionshipEvent(CFSMState* state);

// The championship.
bool IsLastChampionshipEvent(CFSMState* state);
bool IsChampionshipUnfinished(CFSMState* state);
bool IsFinalChampionshipEvent(CFSMState* state);
bool TakeChampionshipFlag(CFSMState* state);
bool IsChampionshipPodium(CFSMState* state);
bool IsWeekendRecordFlagSet(CFSMState* state);
// Ends the championship in its weekend (modes 3 and 4); always true.
bool CloseChampionship(CFSMState* state);
bool HasNewAward(CFSMState* state);

// Flags and values of the controller and the module.
bool IsInRace(CFSMState* state);
// The race of the race group could not be made (CGDController::m_bRaceNotMade).
bool IsRaceNotMade(CFSMState* state);
bool IsQuitEnabled(CFSMState* state);
bool SetExitRequest(CFSMState* state, const char* event, void* flag);
bool SetReturnToEngineer(CFSMState* state, const char* event, void* flag);
bool IsReturnToEngineer(CFSMState* state);
bool IsProfileLoadingEnabled(CFSMState* state);
bool IsMeetingFlagClear(CFSMState* state);
bool MarkWeekendExit(CFSMState* state);
bool StoreModuleValue(CFSMState* state, const char* event, void* value);
bool IsStartupPending(CFSMState* state);
bool SetGameMode(CFSMState* state, const char* event, void* mode);
// Hands the event given as the parameter (a constant text) to the super
// state's notification.
bool PassEventToSuperState(CFSMState* state, const char* event, void* eventToPass);
bool SetRumbleAnswer(CFSMState* state, const char* event, void* flag);
bool ApplyRumbleAnswer(CFSMState* state);
bool IsRumbleOn(CFSMState* state);

// The saving support.
bool IsSaveSupportFlagSet(CFSMState* state);
// On the autosave state: its saves failed often enough in a row to give up.
bool AutosaveRetriesSpent(CFSMState* state);
bool IsSaveSupportFlagClear(CFSMState* state);
bool HasNoUsedSlot(CFSMState* state);
bool IsCurrentSlotInUse(CFSMState* state);
bool ClearDeviceConnectedFlag(CFSMState* state);

// Resources.
bool NeedsBoxLoading(CFSMState* state);
bool HasTelemetry(CFSMState* state);

// The podium: the three riders (ids, -1 for none) of the championship's
// final standings at the weekend's end of its final event, else of the
// current race kind's ranking; the player among them.
void GetPodiumRiders(int32_t riders[3]);
bool IsPlayerOnPodium(CFSMState* state);

// Switches to the tutorial mode, resets its lessons and restores the mode; true.
bool ResetTutorialLessons(CFSMState* state);
// The dialog page posts the event (a constant text) at its next update; true.
bool SetDialogPageLabel(CFSMState* state, const char* event, void* eventToPost);
// The menu views' pending label (a constant text): false when one is
// already pending.
bool PostViewLabel(CFSMState* state, const char* event, void* label);

// Saves and profiles.
bool IsLoadingSavedGame(CFSMState* state);
// The player chose to continue the saved weekend or championship: its
// mode's group opens the slot page to load it (which takes the choice).
bool ChooseSavedGame(CFSMState* state);
// True until loading the settings through the saving support succeeds
// (cleared again whenever the saving support is initialised).
bool IsSettingsDataMissing(CFSMState* state);
bool IsGhostWorthSaving(CFSMState* state);
bool IsCurrentProfileSet(CFSMState* state);
