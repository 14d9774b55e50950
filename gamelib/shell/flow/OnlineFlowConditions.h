// Transition conditions of the online flow: how the lobby was entered, the
// way back to it after a race, the kind of the last online error and the
// online championship's session. Without an online manager the lobby
// conditions answer false.
#pragma once

class CFSMState;

// The lobby was entered by creating the match, or by a quick match.
bool IsCreatedLobby(CFSMState* state);
bool IsQuickMatchLobby(CFSMState* state);
// A custom match whose session is past its race goes back to its lobby.
bool IsBackToLobby(CFSMState* state);
// The last online error was a matchmaking error (kind 1), or a game error (kind 2).
bool IsMatchmakingError(CFSMState* state);
bool IsGameError(CFSMState* state);
// The qualifying session of an online championship (its pause offers the box).
bool IsOnlineQualification(CFSMState* state);
bool IsTeamChampionship(CFSMState* state);
