/*
 * Gives the reusable flow states their entry and exit work: an entry acquires or switches
 * something on, and the matching exit gives it back. States that need no answer from outside end
 * their entry through CProceed, which posts "PROCEED" to the graph. Page states open their movie
 * through OpenMovie and reach the menu player, race, sound and database through Neighbours().
 * Background states also share a file-wide registry and the background manager's
 * current-background pointer, so their result depends on which state was entered before them.
 */
#include "gamelib/shell/flow/CKD_GDControllerStates.h"

#include <cstdio>
#include <cstring>

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/EngineDelete.h"
#include "libs/genericlib/KDNarrowText.h"

using Shell::Neighbours;

namespace {
bool IsOnlineMode(int32_t mode) { return mode == 10 || mode == 11 || mode == 12; }
}  // namespace

void CKD_GDController::CProceed::OnEnter() { PostFlowEvent(this, "PROCEED"); }

// ---- movies ----

void CKD_GDController::COpenPlyx::SetFileName(const char* file, int32_t arg) {
  m_szFileName = file;
  m_iOpenArg = arg;
}

// The first event wins: later ones are ignored until OpenMovie clears the field for the next
// opening.
void CKD_GDController::COpenPlyx::NotifyEvent(const char* event) {
  if (!m_szNotified) m_szNotified = event;
}

// A set m_szOpenText takes precedence, and m_iOpenArg is then not used. An id of 0 means that the
// page did not open; the flow then goes on only if m_szMissingPageEvent is set, since nothing else
// is posted here.
void CKD_GDController::COpenPlyx::OpenMovie(const char* context, bool withFactory) {
  if (!m_szFileName) Shell::Report(context, "Set a Flash file name first");
  m_szNotified = nullptr;
  KD_PFNViewFactory factory = withFactory ? m_pfnViewFactory : nullptr;
  m_iMovieId = m_szOpenText ? Neighbours().menuPlayer->LoadPageWithText(m_szFileName, m_szOpenText, factory, true)
                            : Neighbours().menuPlayer->LoadPage(m_szFileName, m_iOpenArg, factory, true);
  if (m_iMovieId) {
    Neighbours().menuPlayer->SetInputEnabled(m_iMovieId, m_bInputEnabled != 0);
  } else if (m_szMissingPageEvent) {
    Shell::Report(context, "%s could not be opened; the flow goes on with %s", m_szFileName ? m_szFileName : "(none)",
                  m_szMissingPageEvent);
    PostFlowEvent(this, m_szMissingPageEvent);
  }
}

void CKD_GDController::COpenPlyx::OnEnter() {
  OpenMovie("CKD_GDController::COpenPlyx::OnEnter", true);
  // This does not look at m_iMovieId, so "PLYXOPEN" goes out for a page that failed to open too,
  // after any missing-page event.
  if (m_bPostOpened) PostFlowEvent(this, "PLYXOPEN");
}

void CKD_GDController::COpenPlyx::OnExit() {
  if (m_iMovieId) Neighbours().menuPlayer->Unload(m_iMovieId);
  // Id 0 marks the page as closed, so a second exit does not unload it again.
  m_iMovieId = 0;
}

void CKD_GDController::COpenPlyxBgn::OnEnter() {
  // Must come before the base entry, because OpenMovie hands this flag to the menu player as soon
  // as the page is loaded.
  m_bInputEnabled = 0;
  COpenPlyx::OnEnter();
  if (CKD_BackgroundMng* background = Neighbours().app->GetBackgroundMng()) background->Resume();
}

void CKD_GDController::COpenPlyxBgn::OnExit() {
  // Reverse order of the entry: the background is paused first, then the page is unloaded.
  if (CKD_BackgroundMng* background = Neighbours().app->GetBackgroundMng()) background->Pause();
  COpenPlyx::OnExit();
}

void CKD_GDController::COpenPlyxM::OnEnter() { OpenMovie("CKD_GDController::COpenPlyxM::OnEnter", false); }

// Takes the first empty slot and keeps the pointer, not a copy, so the name must outlive the
// state. When all slots are taken the file is reported and left out.
void CKD_GDController::COpenPlyxMFiles::AddFile(const char* name, uint8_t flag) {
  for (int i = 0; i < kSlots; ++i) {
    if (!m_aszFile[i]) {
      m_aszFile[i] = name;
      m_abFlag[i] = flag;
      return;
    }
  }
  Shell::Report("CKD_GDController::COpenPlyxMFiles::AddFile", "Not slot available for a ORV_NEW file");
}

void CKD_GDController::COpenPlyxMFiles::OnEnter() {
  // Stops at the first empty slot, which is enough because AddFile fills the slots from the front.
  for (int i = 0; i < kSlots && m_aszFile[i]; ++i) m_aiPreloadId[i] = Neighbours().menuPlayer->LoadInMemory(m_aszFile[i]);
  CProceed::OnEnter();
}

void CKD_GDController::COpenPlyxMFiles::OnExit() {
  for (int i = 0; i < kSlots; ++i) {
    if (!m_aszFile[i]) continue;
    if (m_aiPreloadId[i]) Neighbours().menuPlayer->UnloadFromMemory(m_aiPreloadId[i]);
    m_aiPreloadId[i] = 0;
  }
}

void CKD_GDController::CTelemetry::OnEnter() {
  CProceed::OnEnter();
  // Online modes 10, 11 and 12 are not frozen. The exit tests mode and race again instead of
  // remembering what the entry did.
  if (!IsOnlineMode(Neighbours().database->GetGameMode()) && Neighbours().race->GetCurrentRace())
    Neighbours().race->SetFrozen(true);
}

void CKD_GDController::CTelemetry::OnExit() {
  if (!IsOnlineMode(Neighbours().database->GetGameMode()) && Neighbours().race->GetCurrentRace())
    Neighbours().race->SetFrozen(false);
}

// ---- resources ----

CKD_GDController::CPlyxResources::~CPlyxResources() {
  for (char*& name : m_aszFont) {
    EngineDeleteArray(name);
    name = nullptr;
  }
}

// Keeps its own copy of the name, freed by the destructor, so the caller's string may go away. A
// null name is ignored, and so is a name that finds no free slot.
void CKD_GDController::CPlyxResources::AddFont(const char* name) {
  if (!name) return;
  for (char*& slot : m_aszFont) {
    if (slot) continue;
    size_t size = std::strlen(name) + 1;
    slot = GenericLib::EngineNewArray<char>(size);
    if (slot) std::memcpy(slot, name, size);
    return;
  }
}

void CKD_GDController::CPlyxResources::OnEnter() {
  for (int i = 0; i < kFonts; ++i)
    if (m_aszFont[i]) m_apFont[i] = Neighbours().menuPlayer->GetFont(m_aszFont[i]);
  CProceed::OnEnter();
}

// Only the fonts are released here; the names stay, so the state can be entered again and fetch
// them anew.
void CKD_GDController::CPlyxResources::OnExit() {
  for (void*& font : m_apFont) {
    if (font) Neighbours().menuPlayer->ReleaseFont(font);
    font = nullptr;
  }
}

void CKD_GDController::CLibPreload::OnEnter() {
  m_iHandle = m_szLibrary ? Neighbours().menuPlayer->LoadLibrary(m_szLibrary) : 0;
  CProceed::OnEnter();
}

void CKD_GDController::CLibPreload::OnExit() {
  if (m_iHandle) Neighbours().menuPlayer->UnloadLibrary(m_iHandle);
  m_iHandle = 0;
}

void CKD_GDController::CBackFromOnline::OnEnter() {
  Neighbours().raceScene->LoadPaddockShow();
  CProceed::OnEnter();
}

// Posts nothing, unlike the CProceed entries, so another event has to move the flow on.
void CKD_GDController::CRamDriveCleaner::OnEnter() { Neighbours().ramDrive->DropAll(); }
void CKD_GDController::CRamDriveCleaner::OnExit() { Neighbours().ramDrive->DropAll(); }

// ---- pit box ----

void CKD_GDController::CMenuBoxBgn::OnEnter() {
  GameFlowFlags().m_bMenuBoxActive = 1;
  if (Neighbours().raceScene->IsBoxSceneLoaded()) {
    Neighbours().raceScene->RefreshScene();
    Neighbours().sound->MusicMutex(0);
  }
}

void CKD_GDController::CMenuBoxBgn::OnExit() {
  if (Neighbours().raceScene->IsBoxSceneLoaded()) {
    Neighbours().raceScene->AttachSelectedBikeGraphics();
    Neighbours().sound->MusicMutex(-1);
    GameFlowFlags().m_bMenuBoxActive = 0;
  }
}

namespace {
bool BoxOverGameWorld() {
  return Neighbours().raceScene->IsBoxSceneLoaded() && Neighbours().race->GetCurrentRace() &&
         Neighbours().race->HasGameWorld();
}
}  // namespace

void CKD_GDController::CBoxRacePositionBgnd::OnEnter() {
  CMenuBoxBgn::OnEnter();
  // Clears just the drawn bit and leaves the other world flags as they are; the exit sets the same
  // bit again.
  if (BoxOverGameWorld()) Neighbours().race->SetWorldFlags(Neighbours().race->GetWorldFlags() & ~kWorldDrawnBit);
}

void CKD_GDController::CBoxRacePositionBgnd::OnExit() {
  CMenuBoxBgn::OnExit();
  // The base exit makes this call only while the box scene is loaded; here it is made in either
  // case, before the game world's own value 6 is set.
  Neighbours().sound->MusicMutex(-1);
  if (BoxOverGameWorld()) {
    Neighbours().race->SetWorldFlags(Neighbours().race->GetWorldFlags() | kWorldDrawnBit);
    Neighbours().sound->MusicMutex(6);
  }
}

void CKD_GDController::CCameraAnimation::EventHandler::OnEvent(IObject*, int32_t code, int32_t) {
  if (code >= 1 && code <= 3) PostFlowEvent(m_poOwner, "END_CAM_ANIM");
}

void CKD_GDController::CCameraAnimation::OnEnter() {
  if (!m_szAnimation) return;
  // The listener is added before the walk begins, so an end reported during the start is not
  // missed. If the walk cannot start, the state posts the end event itself and the flow does not
  // wait for it.
  Neighbours().raceScene->AddBoxListener(&m_oEventHandler);
  if (!Neighbours().raceScene->BeginCameraWalk(m_szAnimation)) PostFlowEvent(this, "END_CAM_ANIM");
}

void CKD_GDController::CCameraAnimation::OnExit() {
  if (m_szAnimation) Neighbours().raceScene->RemoveBoxListener(&m_oEventHandler);
}

void CKD_GDController::CInitBox::OnEnter() {
  CProceed::OnEnter();
  int32_t mode = Neighbours().database->GetGameMode();
  // Other modes leave the page names as they were. Mode 5 and the online modes take the
  // multiplayer pages: mode 11 in an online team championship gets the team session page, while
  // the championship page is the same with or without teams.
  if (mode < 1 || mode > 12) return;
  SKD_GameFlowFlags& flags = GameFlowFlags();
  if (mode == 5 || IsOnlineMode(mode)) {
    SetFlowPageName(flags.m_szSessionResultsPage, Neighbours().database->IsOnlineTeamChampionship()
                                                      ? "Menu\\mp_stats_session_team_result.mwf"
                                                      : "Menu\\mp_stats_session_result.mwf");
    SetFlowPageName(flags.m_szChampStatsPage, "Menu\\mp_stats_champ_result.mwf");
  } else {
    SetFlowPageName(flags.m_szSessionResultsPage, "Menu\\box_we_race_session_result.mwf");
    SetFlowPageName(flags.m_szChampStatsPage, "Menu\\box_champ_stats_result.mwf");
  }
}

void CKD_GDController::CLobbyChooser::OnEnter() {
  CProceed::OnEnter();
  // Teams have their own lobby; quick races and championships share the
  // standard one.
  SetFlowPageName(GameFlowFlags().m_szLobbyPage, OnlineMenuDb::IsTeamChampionshipMode() ? "Menu\\mp_teamchamp_lobby.mwf"
                                                                                        : "Menu\\mp_wroom_std.mwf");
}

// ---- preloading ----

void CKD_GDController::CPlyxPreload::OnEnter() {
  Neighbours().sound->PrepareStreams(0);
  // The null test keeps a repeated entry from acquiring the manager twice, since exit or
  // destructor releases it once.
  if (m_bHoldSaveGameMng && !m_poSaveGameMng) m_poSaveGameMng = CKD_PCSaveGameMng::AcquireInstance();
  if (m_szFilesXml) m_oPreloader.PreloadMenuFiles(m_szFilesXml);
  if (m_szPagesXml) m_oPreloader.PreloadMenuPages(m_szPagesXml);
  if (m_szTexturesXml) m_oPreloader.PreloadTextureLibraries(m_szTexturesXml);
  CProceed::OnEnter();
}

// A graph torn down while the state is entered (the program ends during a
// race) still gives back what it holds.
CKD_GDController::CPlyxPreload::~CPlyxPreload() {
  if (m_poSaveGameMng) CKD_PCSaveGameMng::ReleaseInstance();
  m_poSaveGameMng = nullptr;
}

void CKD_GDController::CPlyxPreload::OnExit() {
  if (m_poSaveGameMng) {
    CKD_PCSaveGameMng::ReleaseInstance();
    // Cleared so that the destructor does not release the manager a second time.
    m_poSaveGameMng = nullptr;
  }
  m_oPreloader.ReleaseAll();
}

void CKD_GDController::CResetSettings::OnEnter() {
  CProceed::OnEnter();
  Neighbours().database->ResetVehicleSettings();
}

// ---- the menu background ----

namespace {
// Registered states in order of registration, not owned. Only the first g_iBackgrounds entries are
// valid, and the destructor closes the gap a state leaves.
CKD_GDController::CBackground* g_apoBackgrounds[CKD_GDController::CBackground::kRegistrySize];
int g_iBackgrounds = 0;

bool SameName(const char* a, const char* b) { return GenericLib::KDNamesEqual(a ? a : "", b ? b : ""); }
}  // namespace

int CKD_GDController::CBackground::GetRegistryCount() { return g_iBackgrounds; }

CKD_GDController::CBackground::~CBackground() {
  for (int i = 0; i < g_iBackgrounds; ++i) {
    if (g_apoBackgrounds[i] != this) continue;
    for (int j = i + 1; j < g_iBackgrounds; ++j) g_apoBackgrounds[j - 1] = g_apoBackgrounds[j];
    --g_iBackgrounds;
    break;
  }
}
// Resets only the count. States keep m_bRegistered, so a later SetMenuFile on one of them does not
// enter it again.
void CKD_GDController::CBackground::ClearRegistry() { g_iBackgrounds = 0; }

void CKD_GDController::CBackground::SetMenuFile(const char* file, uint8_t arg) {
  m_szMenuFile = file;
  m_bMenuArg = arg;
  if (m_bRegistered) return;
  // The flag is set before the size test, so a state registers at most once and a refused one is
  // not tried again. Later calls only change the file and its argument.
  m_bRegistered = 1;
  // A full registry refuses the state after its report rather than write past its end.
  if (g_iBackgrounds >= kRegistrySize) {
    Shell::Report("CKD_GDController::CBackground::SetMenuFile", "toot much background states");
    return;
  }
  g_apoBackgrounds[g_iBackgrounds++] = this;
  if (g_iBackgrounds >= kRegistrySize)
    Shell::Report("CKD_GDController::CBackground::SetMenuFile", "toot much background states");
}

void CKD_GDController::CBackground::ReloadPage(CKD_BackgroundMng* background, const char* file) {
  if (!background) return;
  background->m_oPage.SetRequest(file, background->m_oPage.GetKeepCached());
  background->m_oPage.Activate(background);
}

// Tells whether going to target needs another menu page, and requests that page at once if so. The
// first registered state that is target or one of its ancestors decides, so registration order
// matters when several enclose it. With no match, as for a null target, the page's present file is
// requested again and the answer is true.
bool CKD_GDController::CBackground::IsMenuFileChanged(CFSMState* target) {
  if (!m_szMenuFile) return false;
  CKD_BackgroundMng* background = Neighbours().app->GetBackgroundMng();
  for (int i = 0; i < g_iBackgrounds; ++i) {
    CBackground* registered = g_apoBackgrounds[i];
    if (registered != target && !(target && registered->IsAncestorOf(target))) continue;
    bool changed = !SameName(registered->m_szMenuFile, m_szMenuFile);
    if (changed) ReloadPage(background, registered->m_szMenuFile);
    return changed;
  }
  ReloadPage(background, background ? background->m_oPage.GetRequestedFile() : nullptr);
  return true;
}

void CKD_GDController::CBackground::OnEnter() {
  CKD_BackgroundMng* background = Neighbours().app->GetBackgroundMng();
  if (!background) return CProceed::OnEnter();
  auto* current = static_cast<CFSMState*>(background->m_poCurrentBackground);
  m_poOuter = nullptr;
  // Entered inside the current background, or again on itself: the manager's state is saved and
  // suspended so that OnExit can bring it back. Any other current background is replaced without
  // being saved.
  if (current && (current == this || current->IsAncestorOf(this))) {
    m_poOuter = current;
    background->GetState(&m_oSaved);
    background->Suspend();
  }
  background->m_poCurrentBackground = this;
  uint32_t layers = 0;
  if (m_szMenuFile) layers |= CKD_BackgroundMng::eLayer_Page;
  if (m_szVideo) layers |= CKD_BackgroundMng::eLayer_Video;
  if (m_szPicture) layers |= CKD_BackgroundMng::eLayer_Picture;
  if (m_b3DLayer) layers |= CKD_BackgroundMng::eLayer_3D;
  if (m_szMenuFile) background->m_oPage.SetRequest(m_szMenuFile, m_bMenuArg != 0);
  m_szPreviousVideo[0] = 0;
  if (m_szVideo) {
    // The name is kept for OnExit, which puts that video back. The option is set before Activate
    // only if no video was named; otherwise it waits for the release below.
    std::snprintf(m_szPreviousVideo, sizeof m_szPreviousVideo, "%s", background->m_oVideo.GetName());
    if (!m_szPreviousVideo[0]) background->m_oVideo.m_uOption = m_bVideoOption;
  }
  background->Activate(layers);
  if (m_szVideo) {
    CKD_BackgroundFMV& video = background->m_oVideo;
    // A video already running under the same name is left alone, so moving between states that
    // share it does not restart it. A different one is stopped, released and initialised again so
    // that the new option is in place before SetVideo.
    bool playsThis = video.IsAllocated() && SameName(video.GetName(), m_szVideo);
    if (video.IsAllocated() && !playsThis) {
      video.Stop();
      video.Release();
      video.m_uOption = m_bVideoOption;
      video.Init(background);
    }
    if (!playsThis) video.SetVideo(m_szVideo, !m_bVideoOnce, m_iWidth, m_iHeight);
  }
  if (m_szPicture) {
    background->m_oPicture.m_iWidth = m_iWidth;
    background->m_oPicture.m_iHeight = m_iHeight;
    background->m_oPicture.m_uOption = m_bPictureOption;
    background->m_oPicture.SetPicture(m_szPicture);
  }
  if (m_b3DMode4) background->m_o3D.m_iMode = 4;
  // The layers are left paused; COpenPlyxBgn resumes them when it opens its page and pauses them
  // again on exit.
  background->Pause();
  CProceed::OnEnter();
}

void CKD_GDController::CBackground::OnExit() {
  CKD_BackgroundMng* background = Neighbours().app->GetBackgroundMng();
  if (!background) return;
  if (m_szMenuFile) background->m_oPage.SetRequest(nullptr, false);
  if (m_szVideo) {
    background->m_oVideo.Stop();
    if (m_szPreviousVideo[0]) background->m_oVideo.SetVideo(m_szPreviousVideo, true, -1, -1);
  }
  background->Suspend();
  // The suspend above covers the video layer too, so the earlier video is activated and set again,
  // then paused. Clearing the name keeps a later exit from restoring it twice.
  if (m_szPreviousVideo[0]) {
    background->Activate(CKD_BackgroundMng::eLayer_Video);
    background->m_oVideo.SetVideo(m_szPreviousVideo, true, -1, -1);
    m_szPreviousVideo[0] = 0;
    background->Pause();
  }
  // A nested background gives the manager back the state saved on entry, paused. Without an outer
  // one the pointer is cleared, so the next entry does not take this state for its encloser.
  if (m_poOuter) {
    background->SetState(m_oSaved);
    background->Pause();
    m_poOuter = nullptr;
  } else {
    background->m_poCurrentBackground = nullptr;
  }
}
