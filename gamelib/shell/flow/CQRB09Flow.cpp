#include "gamelib/shell/flow/CQRB09Flow.h"

#include <cstring>
#include <string>
#include <utility>

#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/CFSMGroup.h"

namespace ORV {

namespace {

using K = CKD_GDController;
using G = CGDController;

// Where a row's state sits: in the machine, in the machine as a floating
// global state, or in the named state.
constexpr const char kRootMachine[] = "(machine)";
constexpr const char kRootGlobal[] = "(global)";

// One row of the states table: the state's name, how it is made (a state
// of its own, or the wrapper of a group the controller builds), where it
// sits and how it is set up.
struct SRootStateRow {
  const char* name;
  CFSMState* (*make)();
  CFSMGroup* (CGDController::*build)();
  const char* within;
  void (*configure)(CFSMState*) = nullptr;
};

// One row of the transitions table: from, event, target (null: back to
// the previous state), and a condition with or without its parameter.
struct SRootTransitionRow {
  const char* from;
  const char* event;
  const char* to;
  FSMCondition condition = nullptr;
  FSMConditionData dataCondition = nullptr;
  const void* data = nullptr;
};

template <class T>
CFSMState* MakeRoot() {
  return new T;
}

template <const char* kFile>
void RootPage(CFSMState* state) {
  static_cast<K::COpenPlyx*>(state)->SetFileName(kFile, 0);
}

constexpr const char kLegalPage[] = "Menu\\legal.mwf";
constexpr const char kSplashPage[] = "Menu\\splash.mwf";
constexpr const char kLoadingPage[] = "Menu\\generic_loading.mwf";

// A logo movie behind a splash page, played once at the splash's size.
template <const char* kVideo>
void RootVideo(CFSMState* state) {
  auto* background = static_cast<K::CBackground*>(state);
  background->SetVideo(kVideo, true, true);
  background->m_iWidth = 1280;
  background->m_iHeight = 720;
  background->m_bPictureOption = 1;
}

constexpr const char kTavrigoVideo[] = "Tavrigo";
constexpr const char kQuorvantiVideo[] = "Quorvanti";
constexpr const char kIntroVideo[] = "Intro";

// The menu fonts the pages draw with (the game's data builds these three):
// held from the start-up on, so that a page's texts find them loaded
// instead of reading the font packs again whenever the last page using one
// closes.
constexpr const char* kMenuFonts[] = {"PlyxDefaultFont", "MenuText", "MenuTitle"};

void BootFonts(CFSMState* state) {
  auto* fonts = static_cast<K::CPlyxResources*>(state);
  for (const char* font : kMenuFonts) fonts->AddFont(font);
}

void MenuFonts(CFSMState* state) {
  auto* fonts = static_cast<K::CPlyxResources*>(state);
  for (const char* font : kMenuFonts) fonts->AddFont(font);
}

void DialogMovieCache(CFSMState* state) { static_cast<K::COpenPlyxMFiles*>(state)->AddFile("Menu\\dialog.mwf", 1); }

void MenuPreload(CFSMState* state) {
  auto* preload = static_cast<K::CPlyxMenuPreload*>(state);
  preload->SetLists("data\\menufiles.xml", "data\\menupages.xml", "data\\menutextures.xml");
  preload->SetHoldSaveGameMng(true);
}

void StartLoadingPage(CFSMState* state) { RootPage<kLoadingPage>(state); }

// The loading screen of the way back to the main menu opens anew when
// one is up already.
void ResetLoadingPage(CFSMState* state) {
  RootPage<kLoadingPage>(state);
  static_cast<G::COpenPlyxLoading*>(state)->m_bReopen = 1;
}

void QuitQuestion(CFSMState* state) {
  auto* dialog = static_cast<CZQuitDialog*>(state);
  dialog->GetMessage()->SetId("QUIT_GAME", 1);
  dialog->GetButtonText(0)->SetId("YES", 0);
  dialog->GetButtonText(1)->SetId("NO", 0);
  dialog->m_apszButtonEvent[0] = CZDialog::GetDefaultButtonEvent(0);
  dialog->m_apszButtonEvent[1] = CZDialog::GetDefaultButtonEvent(1);
  dialog->m_iDefaultButton = 1;  // "NO" has the focus
  dialog->m_bOverDialog = 1;
}

// In build order: the save-space group comes first among the groups,
// then the main menu's, the quick race's and the online menu's.
const SRootStateRow kRootStates[] = {
    {"End", &MakeRoot<G::CEnd>, nullptr, kRootMachine},
    {"QuitDialog", &MakeRoot<CZQuitDialog>, nullptr, kRootGlobal, &QuitQuestion},
    {"OlvasterBackBackTracer", &MakeRoot<G::CBackTracer>, nullptr, "QuitDialog"},
    {"StartGame", &MakeRoot<G::CStartGame>, nullptr, kRootMachine},
    {"InitRPG_1a", &MakeRoot<G::CInitRPG_1>, nullptr, kRootMachine},
    {"PLYXPreLoad", &MakeRoot<K::CPlyxResources>, nullptr, kRootMachine, &BootFonts},
    {"InitRPG_2a", &MakeRoot<G::CInitRPG_2>, nullptr, "PLYXPreLoad"},
    {"SpaceOnDevice2", nullptr, &CGDController::BuildCheckAllSaveSpace, "PLYXPreLoad"},
    {"StartGame2", &MakeRoot<K::CProceed>, nullptr, kRootMachine},
    {"ZSLegals", &MakeRoot<K::COpenPlyx>, nullptr, "PLYXPreLoad", &RootPage<kLegalPage>},
    {"Tavrigo", &MakeRoot<K::CBackground>, nullptr, "PLYXPreLoad", &RootVideo<kTavrigoVideo>},
    {"ZSTavrigo", &MakeRoot<K::COpenPlyxBgn>, nullptr, "Tavrigo", &RootPage<kSplashPage>},
    {"Quorvanti", &MakeRoot<K::CBackground>, nullptr, "PLYXPreLoad", &RootVideo<kQuorvantiVideo>},
    {"ZSQuorvanti", &MakeRoot<K::COpenPlyxBgn>, nullptr, "Quorvanti", &RootPage<kSplashPage>},
    {"EndSplash", &MakeRoot<G::CEndSplash>, nullptr, "PLYXPreLoad"},
    {"Intro", &MakeRoot<K::CBackground>, nullptr, "PLYXPreLoad", &RootVideo<kIntroVideo>},
    {"ZSIntro", &MakeRoot<K::COpenPlyxBgn>, nullptr, "Intro", &RootPage<kSplashPage>},
    {"EndIntro", &MakeRoot<G::CEndIntro>, nullptr, "PLYXPreLoad"},
    {"PLYXFonts", &MakeRoot<K::CPlyxResources>, nullptr, "PLYXPreLoad", &MenuFonts},
    {"PlyxFileCaching", &MakeRoot<K::COpenPlyxMFiles>, nullptr, "PLYXFonts", &DialogMovieCache},
    {"RamDriveCache", &MakeRoot<K::CRamDriveCleaner>, nullptr, "PlyxFileCaching"},
    {"ZStartLoading", &MakeRoot<G::COpenPlyxLoading>, nullptr, "RamDriveCache", &StartLoadingPage},
    {"DumpDB", &MakeRoot<G::CDumpDB>, nullptr, "RamDriveCache"},
    {"PlyxMenu", &MakeRoot<K::CPlyxMenuPreload>, nullptr, "RamDriveCache", &MenuPreload},
    {"ZMenuBefRace", nullptr, &CGDController::BuildGrpZMenuBefRace, "PlyxMenu"},
    {"StopMusic", &MakeRoot<G::CSafeStopMusic>, nullptr, "ZMenuBefRace"},
    {"ResetToMain", &MakeRoot<G::CResetAll>, nullptr, "PlyxMenu"},
    {"CreateQuickRace", &MakeRoot<G::CCreateQuickRace>, nullptr, "PlyxFileCaching"},
    {"DestroyQuickRace", &MakeRoot<G::CDestroyQuickRace>, nullptr, "PlyxFileCaching"},
    {"LoadRiders", &MakeRoot<G::CLoadBoxRiders>, nullptr, "PlyxFileCaching"},
    {"QuickRace", nullptr, &CGDController::BuildQuickRace, "PlyxFileCaching"},
    {"RemoveTrack", &MakeRoot<G::CRemoveTrack>, nullptr, "PlyxFileCaching"},
    {"ResetToMainFromRace", &MakeRoot<G::CResetAll>, nullptr, "PlyxFileCaching"},
    {"ZOnlineMenu", nullptr, &CGDController::BuildGrpZOnline, "RamDriveCache"},
    {"ZBackFromOnline", &MakeRoot<K::CBackFromOnline>, nullptr, "RamDriveCache"},
    {"ZLoadingBackFromOnline", &MakeRoot<G::COpenPlyxLoading>, nullptr, "RamDriveCache", &StartLoadingPage},
    {"ChangedProfile", &MakeRoot<K::CProceed>, nullptr, kRootGlobal},
    {"ZResetToMainLoading", &MakeRoot<G::COpenPlyxLoading>, nullptr, "ChangedProfile", &ResetLoadingPage},
};

const char kProceedLabel[] = "PROCEED";

const SRootTransitionRow kRootTransitions[] = {
    {"StartGame", "SKIPINTRO", "InitRPG_1a"},
    {"StartGame", "PROCEED", "InitRPG_1a"},
    {"InitRPG_1a", "PROCEED", "InitRPG_2a"},
    {"InitRPG_2a", "PROCEED", "SpaceOnDevice2"},
    {"SpaceOnDevice2", "PROCEED_MC", "StartGame2", nullptr, &SetDialogPageLabel, kProceedLabel},
    {"StartGame2", "SKIPINTRO", "ZSLegals"},
    {"StartGame2", "PROCEED", "ZSLegals"},
    {"ZSLegals", "PROCEED", "ZSTavrigo"},
    {"ZSTavrigo", "PROCEED", "ZSQuorvanti"},
    {"ZSQuorvanti", "PROCEED", "EndSplash"},
    {"EndSplash", "PROCEED", "ZSIntro"},
    {"ZSIntro", "PROCEED", "ZStartLoading"},
    {"ZStartLoading", "ZMODE_ONLYRNDR", "DumpDB"},
    {"DumpDB", "PROCEED", "EndIntro"},
    {"EndIntro", "PROCEED", "ZMenuBefRace"},
    {"ZMenuBefRace", "BACK", "End"},
    {"ZMenuBefRace", "GOTO_ONLINE", "ZOnlineMenu"},
    {"ZMenuBefRace", "PROCEED", "StopMusic"},
    {"StopMusic", "PROCEED", "CreateQuickRace"},
    {"CreateQuickRace", "PROCEED", "QuickRace"},
    {"QuickRace", "PROCEED", "DestroyQuickRace"},
    {"DestroyQuickRace", "PROCEED", "RemoveTrack"},
    {"RemoveTrack", "OP_COMPLETED", "CreateQuickRace", &IsWeekendRaceSession},
    {"RemoveTrack", "OP_COMPLETED", "LoadRiders"},
    {"LoadRiders", "PROCEED", "ZMenuBefRace"},
    {"ZOnlineMenu", "BACK", "ZLoadingBackFromOnline"},
    {"ZLoadingBackFromOnline", "ZMODE_ONLYRNDR", "ZBackFromOnline"},
    {"ZBackFromOnline", "PROCEED", "ZMenuBefRace"},
    {"QuitDialog", "BTN_CHOICE1", nullptr, nullptr, &SetExitRequest, FlowParam(1)},
    {"QuitDialog", "BTN_CHOICE2", "OlvasterBackBackTracer", nullptr, &SetExitRequest, FlowParam(0)},
    {"QuitDialog", "PLAYER_BACK", "QuitDialog"},
    {"OlvasterBackBackTracer", "PROCEED", nullptr},
    {"ChangedProfile", "PROCEED", "ZResetToMainLoading", &IsProfileLoadingEnabled},
    {"ChangedProfile", "PROCEED", "ResetToMainFromRace", &IsInRace},
    {"ChangedProfile", "PROCEED", "ResetToMain"},
    {"ZResetToMainLoading", "ZMODE_ONLYRNDR", "ResetToMainFromRace", &IsInRace},
    {"ZResetToMainLoading", "ZMODE_ONLYRNDR", "ResetToMain"},
    {"ResetToMainFromRace", "PROCEED", "RemoveTrack"},
    {"ResetToMain", "PROCEED", "ZMenuBefRace"},
};

// The global transitions: the event, its condition and the global state.
struct SRootGlobalRow {
  const char* event;
  FSMCondition condition;
  const char* to;
};

const SRootGlobalRow kRootGlobals[] = {
    {"QGE", &IsQuitEnabled, "QuitDialog"},
    {"GLB_GO2MAIN", nullptr, "ChangedProfile"},
};

}  // namespace

CQRB09Flow::~CQRB09Flow() {
  // The walk ends before the states go.
  for (size_t i = m_oStates.size(); i-- > 0;) delete m_oStates[i];
  m_oStates.clear();
}

void CQRB09Flow::BuildStateGraph() {
  if (!m_oStates.empty()) return;
  std::vector<std::pair<const char*, CFSMState*>> named;
  auto find = [&named](const char* name) -> CFSMState* {
    for (auto& entry : named)
      if (std::strcmp(entry.first, name) == 0) return entry.second;
    return nullptr;
  };
  for (const SRootStateRow& row : kRootStates) {
    // A group's wrapper belongs to the controller, the other states to this graph.
    CFSMState* state = row.make ? row.make() : (this->*row.build)();
    if (!state) {
      Shell::Report("CQRB09Flow::BuildStateGraph", "no memory for state %s", row.name);
      continue;
    }
    if (row.make) m_oStates.push_back(state);
    state->SetName(row.name);
    if (row.configure) row.configure(state);
    const bool global = row.within == kRootGlobal;
    if (global || row.within == kRootMachine) {
      AddState(state);
      // A global state opens above whatever state the flow is in.
      if (global) {
        state->m_bFloating = true;
        AddGlobalState(state);
      }
    } else if (CFSMState* within = find(row.within)) {
      within->AddState(state);
    } else {
      Shell::Report("CQRB09Flow::BuildStateGraph", "%s sits in unknown %s", row.name, row.within);
      AddState(state);
    }
    named.emplace_back(row.name, state);
  }
  for (const SRootTransitionRow& row : kRootTransitions) {
    CFSMState* from = find(row.from);
    CFSMState* to = row.to ? find(row.to) : nullptr;
    if (!from || (row.to && !to)) continue;  // a state that could not be made, reported above
    void* data = const_cast<void*>(row.data);
    if (row.dataCondition)
      from->AddTransition(row.event, row.dataCondition, to, data);
    else
      from->AddTransition(row.event, row.condition, to);
  }
  for (const SRootGlobalRow& row : kRootGlobals)
    if (CFSMState* to = find(row.to)) AddGlobalTransition(row.event, row.condition, to);
  m_poInitialState = find("StartGame");
}

}  // namespace ORV
