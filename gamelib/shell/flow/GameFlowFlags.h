// The module-wide values the game-flow states and conditions share: flags
// raised by one state and read by another, the page-name buffers the box
// states fill for the graphs, and the values the menu screens share with
// the flow. All live on the game thread; ResetGameFlowFlags gives them
// their load-time values (tests start from there).
#pragma once

#include <cstddef>
#include <cstdint>

class CFSMState;
class CGDController;

struct SKD_GameFlowFlags {
  static constexpr size_t kPageNameSize = 128;

  uint8_t m_bRaceView = 0;                // the in-race views may draw
  uint8_t m_bSessionChanged = 0;          // a weekend session change is due at the race exit
  int32_t m_iNextSession = 12;            // the session the change moves to
  uint8_t m_bProfileLoadingDisabled = 0;
  uint8_t m_bMenuBoxActive = 0;           // the pit-box menu background is shown
  uint8_t m_bSplash = 1;
  uint8_t m_bLoadingRenderOnly = 0;       // the loading screen only renders
  uint8_t m_bRumbleAnswer = 0;
  uint8_t m_bAbortOnError = 0;
  int32_t m_iStoredValue = 0;             // StoreModuleValue
  int32_t m_iMenuSharedValue = 0;         // -1 after a quick race (menu screens read it)
  uint8_t m_bMeetingFlag = 0;             // raised by the technical-meeting pages
  uint8_t m_bQuitDialogOpen = 0;          // the quit dialog is up
  char m_szSessionResultsPage[kPageNameSize] = {};
  char m_szChampStatsPage[kPageNameSize] = {};
  char m_szLobbyPage[kPageNameSize] = {};
  // The online flow: the last online error's kind (0 none, 1 matchmaking,
  // 2 game), the login's error code for the profile error dialog, and the
  // lobby's customise page.
  int32_t m_iOnlineErrorKind = 0;
  int32_t m_iLoginErrorCode = 0;
  char m_szCustomizePage[kPageNameSize] = {};
};

SKD_GameFlowFlags& GameFlowFlags();
void ResetGameFlowFlags();

// Copies a page name into one of the module's buffers, cut to fit.
void SetFlowPageName(char (&buffer)[SKD_GameFlowFlags::kPageNameSize], const char* name);

// The game-flow controller of a state's machine; null (reported) when the
// state is not in a CGDController.
CGDController* FlowController(CFSMState* state);
// CFSMMachine::SetEvent(event, 1, 0) on the state's machine.
void PostFlowEvent(CFSMState* state, const char* event);
