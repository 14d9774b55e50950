/*
 * Drives the highlights replay: it picks the event for the current replay time, points the camera
 * at its rider, fills the matching box and asks to leave when the replay is over. SelectEvent does
 * the choosing and writes m_oShown, m_iShownIndex and m_fShownAt, which Update compares with the
 * race's current event to decide when to call it again. OnEvent can put an interlude with the
 * standings in front of the next segment. Leaving goes through RequestQuit, and the sound hooks in
 * s_oSounds are called when set.
 */
#include "gamelib/hud/pages/CVOS_ZVHighlights.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "libs/sound/CKD_AudioManager.h"

namespace {

constexpr char kHighlightsChangeScene[] = "Menu\\sc_change.mwf";
// How far the rows look along the standings for three riders.
constexpr int kHighlightsSearchSteps = 7;
const char16_t kHighlightsDigits[] = u"0123456789";

// The name must not be null. Upper-case ASCII letters are folded and the terminator is compared as
// well, so a longer name such as "pcbtn_confirm2" does not match.
bool HighlightsIsConfirm(const char* name) {
  static const char kConfirm[] = "pcbtn_confirm";
  for (int i = 0;; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kConfirm[i]) return false;
    if (!c) return true;
  }
}

// The box of an event type: 0 the acrobatics (falls and stunts), 1 the
// overtaking, 2 the standings (the start, the finish, the interlude and
// kinds the page does not know).
int HighlightsBoxFor(int32_t type, bool interlude) {
  if (interlude || type > 9) return 2;
  switch (type) {
    case 1: return 1;
    case 5:
    case 6: return 2;
    default: return 0;
  }
}

}  // namespace

CVOS_ZVHighlights::SKD_SoundHooks CVOS_ZVHighlights::s_oSounds;

void CVOS_ZVHighlights::RaceAmbience(bool on) {
  if (CKD_SoundManager* sounds = CKD_SoundManager::PeekInstance()) sounds->AmbienceMutex(on);
  if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->SetAmbience(on);
}

void CVOS_ZVHighlights::RaceFadeOver(bool restartMusic) {
  CKD_SoundManager* sounds = CKD_SoundManager::PeekInstance();
  if (!sounds) return;
  if (restartMusic) sounds->MusicMutex(kHighlightsMusic);
  sounds->Update(0.0f, false);
}

void CVOS_ZVHighlights::RaceClosed() {
  CKD_SoundManager* sounds = CKD_SoundManager::PeekInstance();
  if (!sounds) return;
  sounds->MusicMutex(-1);
  CKD_SoundManager::SetRaceSoundCategoriesEnabled(false);
  sounds->Update(0.0f, false);
}

CVOS_ZVHighlights::CVOS_ZVHighlights(CKD_ZFlashFile* movie) : CRXAfterRaceCamera(movie) {
  for (CVOS_ZHighlightBox& box : m_aoBoxes) AddPlugin(&box);
  m_oLapNumber.SetTextMode(1, kHighlightsDigits);
  m_oLapTotal.SetTextMode(1, kHighlightsDigits);
  m_oLapNumber.SetId("EMPTY_STRING", 0);
  m_oLapTotal.SetId("EMPTY_STRING", 0);
}

CVOS_ZVHighlights::~CVOS_ZVHighlights() {
  // Runs when the page is destroyed, not in CloseWindow, so closing the window alone does not call
  // it.
  if (s_oSounds.closed) s_oSounds.closed();
}

bool CVOS_ZVHighlights::InitWindow(int initParameter) {
  const bool opened = CRXAfterRaceCamera::InitWindow(initParameter);
  SKD_RacePageContext& context = CKD_RacePageContext::Get();
  // The replay has to be started before the check for its end below and before SelectEvent reads
  // its time.
  if (context.race) context.race->StartHighlightReplay();
  // The change of scene covers the jumps between segments: only a replay
  // with segments to play needs it.
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  // A non-zero id means the scene is already loaded; CloseWindow sets it back to 0 after
  // unloading, so a later opening can load it again.
  if (player && !m_iChangeSceneId && context.race && !context.race->IsReplayEnded())
    m_iChangeSceneId = player->Load(kHighlightsChangeScene, 0, nullptr, 0, 0);
  context.padMessageAllowed = true;
  m_bQuitting = false;
  m_bInterlude = false;
  m_bShownValid = false;
  // -2 stands for no choice yet, apart from the -1 of an interlude, and the far past time below
  // lets the first camera choice through.
  m_iShownIndex = -2;
  m_fCameraChangedAt = -1.0e9f;
  SelectEvent();
  return opened;
}

void CVOS_ZVHighlights::CloseWindow() {
  CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
  if (player && m_iChangeSceneId) player->Unload(m_iChangeSceneId);
  m_iChangeSceneId = 0;
  CRXAfterRaceCamera::CloseWindow();
}

void CVOS_ZVHighlights::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  for (int i = 0; i < kBoxes; ++i) {
    if (!m_aoBoxes[i].BindObject(object)) continue;
    // Set once a box is found; without it Update neither selects events nor quits by itself.
    m_bPresent = true;
    m_aoBoxes[i].Show(i == m_iShownBox);
    return;
  }
  if (m_oLapNumber.Bind(object) || m_oLapTotal.Bind(object)) {
    IKD_HudRace* race = CKD_HudContext::Race();
    m_oLapTotal.SetNumber(race ? race->GetLapCount() : 0, 0, 0);
    return;
  }
  if (m_oLapClip.Bind(object)) return;
  CRXAfterRaceCamera::ViewRegisterObj(object);
}

bool CVOS_ZVHighlights::FirstHumanFinished() const {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  IKD_HudRace* hud = CKD_HudContext::Race();
  const int32_t human = race ? race->GetHumanVehicleIndex(0) : -1;
  const SKD_RaceTimeRecord* times = hud && human >= 0 ? hud->GetTimes(human) : nullptr;
  return times && times->m_uFinished;
}

void CVOS_ZVHighlights::FillBox(CVOS_ZHighlightBox& box, int32_t vehicle) {
  IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t count = race ? race->GetVehicleCount() : 0;
  const SKD_RaceTimeRecord* times = race ? race->GetTimes(vehicle) : nullptr;
  int row = 0;
  if (times && count > 0) {
    // The rider with the one ahead and the one behind; the leader with the
    // two behind him, the last with the two ahead.
    const int32_t place = times->m_iPosition;
    // Places count from 0. Of 10 riders, place 4 starts at 3 and lists 4, 5 and 6 on screen; place
    // 9 starts at 7 and lists 8, 9 and 10.
    int32_t first = place - 1;
    if (place <= 0)
      first = 0;
    else if (place >= count - 1)
      first = place - 2;
    // With two riders, place 1 would start at -1; the clamp brings it to 0.
    if (first < 0) first = 0;
    // Positions with no vehicle are skipped without using up a row, and the step limit ends the
    // search when fewer than three riders are found.
    for (int step = 0; step < kHighlightsSearchSteps && row < CVOS_ZHighlightBox::kRows; ++step) {
      const int32_t v = race->GetVehicleAtPosition(first + step);
      if (v < 0) continue;
      box.FillRow(row++, race->GetRiderName(v), first + step + 1);
    }
  }
  for (; row < CVOS_ZHighlightBox::kRows; ++row) box.EmptyRow(row);
}

void CVOS_ZVHighlights::SelectEvent() {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (!race) return;
  const float now = race->GetReplayTime();
  IKD_RacePageRace::SHighlightEvent event;
  int32_t index = -1;
  const bool interlude = m_bInterlude && now < m_oInterlude.end;
  m_bInterlude = interlude;
  if (interlude)
    event = m_oInterlude;
  else if (!race->GetHighlightEvent(&event, &index))
    return;
  m_oShown = event;
  m_iShownIndex = interlude ? -1 : index;
  m_bShownValid = true;
  m_fShownAt = now;

  race->SetCameraVehicle(event.vehicle);
  const int box = HighlightsBoxFor(event.type, interlude);
  // Slow motion is only for type 0 with a non-zero count; any other choice, an interlude too,
  // turns it off.
  race->SetReplaySlow(!interlude && event.type == 0 && event.count != 0);
  // Camera choices within 0.1 s of replay time of the last one are skipped, but a clock that has
  // gone back after a rewind lets the choice through.
  if (now - m_fCameraChangedAt > 0.1f || now < m_fCameraChangedAt) {
    race->SelectHighlightCamera(!interlude && (event.type == 0 || event.type == 5 || event.type == 6));
    m_fCameraChangedAt = now;
  }
  m_iShownBox = box;
  for (int i = 0; i < kBoxes; ++i) m_aoBoxes[i].Show(i == box);
  CVOS_ZHighlightBox& shown = m_aoBoxes[box];
  FillBox(shown, event.vehicle);
  if (interlude)
    shown.ClearEventText();
  else
    shown.SetEventText(event.text);

  IKD_HudRace* hud = CKD_HudContext::Race();
  const SKD_RaceTimeRecord* times = hud ? hud->GetTimes(event.vehicle) : nullptr;
  const int32_t laps = hud ? hud->GetLapCount() : 0;
  const int32_t lap = times ? times->m_iLaps + 1 : 1;
  // The lap being ridden is one more than those done, held at the race length: after 5 of 5 laps,
  // lap is 6, the text says 5 and the clip goes inactive.
  m_oLapNumber.SetNumber(lap < laps ? lap : laps, 0, 0);
  m_oLapClip.SetActive(lap <= laps);
}

void CVOS_ZVHighlights::RequestQuit() {
  if (m_bQuitting) return;
  m_bQuitting = true;
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (transitions) transitions->AddTransition("QUIT_HIGHLIGHTS", 50, nullptr);
}

void CVOS_ZVHighlights::UpdateSoundFade(float dt) {
  // Once the fade has run out this returns early, so fadeOver is called a single time for each
  // fade.
  if (m_fSoundFade <= 0.0f) return;
  const bool replayAudio = CKD_RacePageContext::Get().replayAudio;
  if (s_oSounds.ambience) s_oSounds.ambience(!replayAudio);
  m_fSoundFade -= dt;
  if (m_fSoundFade <= 0.0f && s_oSounds.fadeOver) s_oSounds.fadeOver(replayAudio);
}

void CVOS_ZVHighlights::Update(float dt) {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  // Only a movie that holds the highlights ends them by itself.
  if (m_bPresent && race) {
    const float now = race->GetReplayTime();
    if (!m_bQuitting) {
      // Type 6 ends the show as soon as its end has passed; an interlude, with index -1, does not
      // count.
      const bool finishOver = m_bShownValid && m_iShownIndex >= 0 && m_oShown.type == 6 && m_oShown.end < now;
      const bool humanDone = m_bShownValid && FirstHumanFinished() && now > m_oShown.end + 1.0f;
      if (race->IsReplayEnded() || finishOver || humanDone) RequestQuit();
    }
    IKD_RacePageRace::SHighlightEvent next;
    int32_t index = -1;
    if (m_bInterlude) {
      if (now >= m_oInterlude.end - 1.0f) {
        m_bInterlude = now < m_oInterlude.end;
        if (!m_bInterlude) SelectEvent();
      }
    } else if (race->GetHighlightEvent(&next, &index)) {
      // A different count under the same index is also a change, since the slow motion in
      // SelectEvent depends on it.
      const bool changed = !m_bShownValid || index != m_iShownIndex || next.count != m_oShown.count;
      // A repeat rewinds the replay: the time falls back behind the choice.
      const bool due = !m_bShownValid || now >= m_oShown.end - 1.0f || now < m_fShownAt;
      // A change is taken up to one second early: an event ending at 12.0 can be replaced from
      // 11.0.
      if (changed && due) SelectEvent();
    }
  }
  UpdateSoundFade(dt);
  CRXAfterRaceCamera::Update(dt);
  // Read after the base update and cleared once handled, so each label is sent at most once.
  if (const char* label = GetPendingLabel()) {
    CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
    if (transitions) transitions->AddTransition(label, 100, nullptr);
    SetPendingLabel(nullptr);
  }
}

int CVOS_ZVHighlights::OnTransition(SKD_ZTransition* transition) {
  if (transition && HighlightsIsConfirm(transition->name)) {
    RequestQuit();
    return 0;
  }
  return CRXAfterRaceCamera::OnTransition(transition);
}

void CVOS_ZVHighlights::OnEvent(IObject* sender, int32_t code, int32_t data) {
  if (!sender || sender != m_poRaceListened || code != kInterludeEvent) return;
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (!race) return;
  const float now = race->GetReplayTime();
  IKD_RacePageRace::SHighlightEvent current;
  // No interlude starts if the next segment begins within a second.
  if (!race->GetHighlightEvent(&current, nullptr) || !(current.start > now + 1.0f)) return;
  // The black gap before the next segment shows the standings.
  m_oInterlude = IKD_RacePageRace::SHighlightEvent();
  m_oInterlude.vehicle = race->GetHumanVehicleIndex(0);
  if (m_oInterlude.vehicle < 0) m_oInterlude.vehicle = 0;
  m_oInterlude.type = kInterludeType;
  m_oInterlude.start = now;
  // data is in milliseconds: 1500 gives an end 1.5 s from now, and a negative value counts as 0.
  m_oInterlude.end = now + static_cast<float>(data > 0 ? data : 0) / 1000.0f;
  m_bInterlude = true;
  SelectEvent();
}
