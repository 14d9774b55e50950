/*
 * Loads an overprint and a change-scene movie per player view, swaps and unloads them, and steers
 * the input while the race runs. InitWindow fills the id arrays and starts listening to the race;
 * OnEvent then swaps movies or suspends input, and CloseWindow stops listening and unloads what is
 * left. An id of 0 marks a view without a movie, and the ended flags keep a view to one swap. Page
 * commands take their own path through Update and OnTransition, past the lock and the pause.
 */
#include "gamelib/hud/pages/CKD_GameMain.h"


#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/IKD_RacePageFiles.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

constexpr int32_t kGameMainRaceOver = 200;
constexpr int32_t kGameMainVehicleFinished = 201;
constexpr int32_t kGameMainRaceOver2 = 202;
constexpr int32_t kGameMainPause = 212;
constexpr int32_t kGameMainResume = 213;

bool GameMainSameFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

CKD_GameMain::CKD_GameMain(CKD_ZFlashFile* movie) : CKD_RaceView(movie) {
  if (movie) movie->SetLayer(2, movie->GetPlacement());
}

// Covers a page destroyed without being closed; after CloseWindow m_poListened is null and the
// call does nothing.
CKD_GameMain::~CKD_GameMain() { KD_RacePageStopListening(this, m_poListened); }

bool CKD_GameMain::IsPageCommand(const char* name) {
  if (!name) return false;
  for (const char* c : {"EXIT", "RESTART", "REPLAY", "ENDRACE"})
    if (GameMainSameFolded(name, c)) return true;
  return false;
}

int CKD_GameMain::GetOverprintId(int view) const { return view >= 0 && view < m_iViews ? m_aiOverprint[view] : 0; }

int CKD_GameMain::LoadLayout(const char* file, int view) {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  if (!player || !file) return 0;
  // Has to precede Load: a layout that read the old index would take itself for the other
  // player's.
  CKD_RacePageContext::Get().currentPlayerIndex = view;
  const int id = player->Load(file, 0, nullptr, 0, 0);
  CKD_ZFlashFile* movie = id ? player->GetFlashFile(id) : nullptr;
  if (movie && movie->GetView()) {
    movie->GetView()->SetEnabledOnlyPad(view);
    PlaceLayoutMovie(view, movie);
  }
  return id;
}

bool CKD_GameMain::InitWindow(int initParameter) {
  for (int i = 0; i < kMaxViews; ++i) m_aiOverprint[i] = m_aiChangeScene[i] = 0, m_abEnded[i] = false;
  m_iViews = 0;
  IKD_RacePageFiles* files = CKD_RacePageContext::Files();
  for (int i = 0; i < kMaxViews && files; ++i) {
    const char* overprint = files->GetOverprintFile(i);
    if (!overprint) continue;
    m_aiOverprint[i] = LoadLayout(overprint, i);
    // A failed load ends the loop, while a view without a file is only skipped. With a file for
    // view 1 alone, m_iViews becomes 2 and view 0 keeps id 0.
    if (!m_aiOverprint[i]) break;
    m_iViews = i + 1;
    if (const char* change = files->GetChangeSceneFile(i)) m_aiChangeScene[i] = LoadLayout(change, i);
  }
  KD_RacePageListen(this, m_poListened);
  return CKD_RaceView::InitWindow(initParameter);
}

void CKD_GameMain::CloseWindow() {
  KD_RacePageStopListening(this, m_poListened);
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  for (int i = 0; i < kMaxViews; ++i) {
    if (player && m_aiOverprint[i]) player->Unload(m_aiOverprint[i]);
    if (player && m_aiChangeScene[i]) player->Unload(m_aiChangeScene[i]);
    // Cleared ids make a second close unload nothing.
    m_aiOverprint[i] = m_aiChangeScene[i] = 0;
  }
  CKD_RaceView::CloseWindow();
}

void CKD_GameMain::SwapToEndRace(int view) {
  // A rider who finished early has had his view swapped when the race-over code arrives; the flag
  // makes that second call do nothing.
  if (view < 0 || view >= m_iViews || m_abEnded[view]) return;
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  if (player && m_aiOverprint[view]) player->Unload(m_aiOverprint[view]);
  m_aiOverprint[view] = 0;
  IKD_RacePageFiles* files = CKD_RacePageContext::Files();
  if (const char* end = files ? files->GetEndRaceFile(view) : nullptr) m_aiOverprint[view] = LoadLayout(end, view);
  // Set even when no end movie is named or its load fails, so the swap is not tried again.
  m_abEnded[view] = true;
}

void CKD_GameMain::SetInputSuspended(bool suspended) {
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  if (!navigation) return;
  if (suspended && !m_bInputSuspended) {
    // Saved only on the first suspension: a second pause would otherwise store the disabled state,
    // and the resume would leave the input off.
    m_bInputWasEnabled = navigation->IsInputEnabled();
    navigation->SetInputEnabled(false);
    m_bInputSuspended = true;
  } else if (!suspended && m_bInputSuspended) {
    navigation->SetInputEnabled(m_bInputWasEnabled);
    m_bInputSuspended = false;
  }
}

void CKD_GameMain::OnEvent(IObject* sender, int32_t code, int32_t data) {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  // Events of other senders are dropped, as are those that arrive once the context has no race.
  if (!race || !sender || sender != race->GetNotifier()) return;
  switch (code) {
    case kGameMainRaceOver:
    case kGameMainRaceOver2:
      for (int i = 0; i < m_iViews; ++i) SwapToEndRace(i);
      break;
    case kGameMainVehicleFinished:
      // One offline player waits for the race's own end; split and online
      // races swap the view whose rider finished.
      if (race->IsOnline() || m_iViews > 1)
        for (int i = 0; i < m_iViews; ++i)
          if (race->GetHumanVehicleIndex(i) == data) SwapToEndRace(i);
      break;
    case kGameMainPause:
      if (!race->IsOnline()) SetInputSuspended(true);
      break;
    case kGameMainResume:
      if (!race->IsOnline()) SetInputSuspended(false);
      break;
    default:
      break;
  }
}

int CKD_GameMain::OnTransition(SKD_ZTransition* transition) {
  if (transition && IsPageCommand(transition->name)) {
    // A command can come while the race is paused, so the input is given back before it goes
    // through.
    SetInputSuspended(false);
    return 2;
  }
  return CKD_RaceView::OnTransition(transition);
}

void CKD_GameMain::OnTransitionAccepted(SKD_ZTransition*) {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  // From here on the overprints take no more input; the change-scene movies are not touched.
  for (int i = 0; i < m_iViews && player; ++i) {
    CKD_ZFlashFile* overprint = m_aiOverprint[i] ? player->GetFlashFile(m_aiOverprint[i]) : nullptr;
    if (overprint && overprint->GetNavigation()) overprint->GetNavigation()->SetInputEnabled(false);
  }
}

void CKD_GameMain::Update(float dt) {
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  // A pending page command unlocks the navigation so the base update can
  // raise it; any other pending label keeps it locked.
  if (const char* label = GetGlobalLabel())
    if (navigation && navigation->IsLocked()) navigation->SetLocked(!IsPageCommand(label));
  CKD_RaceView::Update(dt);
}

// False while the race is paused; without a race it is true.
bool CKD_GameMain::PreFrame(float) {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  return !(race && race->IsPaused());
}
