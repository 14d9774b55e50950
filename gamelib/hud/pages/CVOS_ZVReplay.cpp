/*
 * Runs the replay page: button transitions reach Act, which passes commands to the race's replay
 * player, while Update follows falls, sends the zoom, starts the sound and fades the transport
 * when the player is idle. Most of the work hangs on m_bTransport, set in InitWindow when the race
 * has a replay; without it the page still opens and can still be quit. The camera remembered
 * during a fall, the idle time and the shown flag are shared between input handling and the frame
 * update, so a change to one path affects the other.
 */
#include "gamelib/hud/pages/CVOS_ZVReplay.h"

#include <cstdio>

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/CKD_HudVehicleAdapter.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "gamelib/menus/options/IKD_OptionsServices.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/sound/CKD_AudioManager.h"
#include "orv/Report.h"

namespace {

constexpr int kReplayZoomButton = 33;   // "KD_BUTTON7"
constexpr int kReplayOtherButton = 34;  // "KD_BUTTON8"
constexpr int kReplayTelemetryButton = 27;  // "KD_BUTTON1"

}  // namespace

CVOS_ZVReplay::CVOS_ZVReplay(CKD_ZFlashFile* movie) : CRXAfterRaceCamera(movie) {
  for (int i = 0; i < kButtons; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "BTN_%d", i + 1);
    m_aoButtons[i].SetName(name);
  }
  m_oCamera.SetId("CAMERA_MODE", 0);
  m_oRider.SetId("EMPTY_STRING", 1);
  m_oTelemetry.SetActive(false);
  m_oExtra1.SetActive(false);
  m_oExtra2.SetActive(false);
  // The race's sound categories follow the page's lifetime, not its window: the destructor turns
  // them off, CloseWindow does not.
  CKD_SoundManager::SetRaceSoundCategoriesEnabled(true);
}

CVOS_ZVReplay::~CVOS_ZVReplay() {
  // The replay's music stops with the page, and the race stays silent.
  CKD_SoundManager::SetRaceSoundCategoriesEnabled(false);
  if (CKD_SoundManager* sounds = CKD_SoundManager::PeekInstance()) {
    sounds->MusicMutex(-1);
    sounds->Update(0.0f, false);
  }
}

bool CVOS_ZVReplay::InitWindow(int initParameter) {
  const bool opened = CRXAfterRaceCamera::InitWindow(initParameter);
  // A pad pulled out during the replay is reported again.
  CKD_RacePageContext::Get().padMessageAllowed = true;
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  m_bTransport = race && race->HasReplay();
  if (m_bTransport) {
    race->StartReplayTransport();
    race->SetReplayEffects(true);
    m_bReplayEffects = true;
  } else {
    ORV::Report("CVOS_ZVReplay::InitWindow: Replay not found!");
  }
  // -1 matches neither running nor paused, so the ShowPlayPause below sets both buttons and asks
  // for the focus whatever the state was before.
  m_iRunningShown = -1;
  m_fIdle = 0.0f;
  m_bShown = true;
  m_bQuitAsked = false;
  m_iRemembered = -1;
  m_fSoundDelay = kSoundDelay;
  m_bSoundPending = true;
  ShowPlayPause();
  ShowCamera(0);
  ShowRider();
  FollowTelemetry();
  return opened;
}

void CVOS_ZVReplay::CloseWindow() {
  // Only effects this page switched on are switched off, and the flag makes a second close
  // harmless to them.
  if (IKD_RacePageRace* race = m_bReplayEffects ? CKD_RacePageContext::Race() : nullptr) race->SetReplayEffects(false);
  m_bReplayEffects = false;
  CRXAfterRaceCamera::CloseWindow();
}

void CVOS_ZVReplay::FollowTelemetry() {
  // The race's own vehicles stand behind the HUD's; another kind of
  // vehicle has no physics to read.
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  IKD_HudRace* hud = CKD_HudContext::Race();
  const int32_t followed = race ? race->GetFollowedVehicle() : -1;
  auto* adapter = dynamic_cast<CKD_HudVehicleAdapter*>(hud && followed >= 0 ? hud->GetVehicle(followed) : nullptr);
  // Called again after each rider change, or the read-out would keep showing the previous bike.
  m_oTelemetry.SetVehicle(adapter ? adapter->GetVehicle() : nullptr);
}

void CVOS_ZVReplay::ShowPlayPause() {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  const bool running = m_bTransport && race && race->IsReplayRunning();
  // The buttons are touched only when the state changes, so calling this every frame does not keep
  // pulling the focus back.
  if (m_iRunningShown != (running ? 1 : 0)) {
    m_iRunningShown = running ? 1 : 0;
    Button(kPause).SetVisible(running);
    Button(kPause).SetActive(running);
    Button(kPlay).SetVisible(!running);
    Button(kPlay).SetActive(!running);
    m_bPlayPauseFocus = true;
  }
  // The one shown takes the focus (once it is placed): the two share a
  // place, so Return on one lands on the other.
  if (!m_bPlayPauseFocus) return;
  CKD_ZPlacedObj* shown = Button(running ? kPause : kPlay).GetPlacedObj();
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  // Leaving here keeps m_bPlayPauseFocus set, so a later call tries again once the button is
  // placed. The pool check also guards the cast below, which is valid only for navigation objects.
  if (!navigation || !shown || !shown->FromNavigationPool()) return;
  navigation->SetFocus(static_cast<CKD_ZNavigationObj*>(shown));
  m_bPlayPauseFocus = false;
}

// An index outside the known camera names falls back to name 0.
void CVOS_ZVReplay::ShowCamera(int32_t index) { m_oCamera.SetId("CAMERA_MODE", index >= 0 && index < kCameraNames ? index : 0); }

void CVOS_ZVReplay::ShowRider() {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  const IKD_HudRace* hud = CKD_HudContext::Race();
  const int32_t followed = race ? race->GetFollowedVehicle() : -1;
  const char16_t* name = hud && followed >= 0 ? hud->GetRiderName(followed) : nullptr;
  if (name)
    m_oRider.SetString(name, true);
  else
    m_oRider.SetId("EMPTY_STRING", 1);
}

void CVOS_ZVReplay::SetInterfaceAlpha(int16_t alpha) {
  m_oTransport.SetAlpha(alpha);
  m_oExtra1.SetAlpha(alpha);
  m_oExtra2.SetAlpha(alpha);
}

void CVOS_ZVReplay::RestoreInterface() {
  // A negative m_iFullAlpha means the movie's own alpha has not been read yet. It is read once and
  // kept, since after a fade the transport's alpha is no longer the full one.
  if (m_iFullAlpha < 0) m_iFullAlpha = m_oTransport.GetPlacedObj() ? m_oTransport.GetAlpha() : 255;
  SetInterfaceAlpha(m_iFullAlpha);
  m_bShown = true;
}

void CVOS_ZVReplay::Act(int button) {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  if (button == kQuit) {
    CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
    // The flag is set only when the transition is accepted, so a refused quit can be asked for
    // again while an accepted one is not queued twice.
    if (!m_bQuitAsked && transitions && transitions->AddTransition("QUIT_REPLAY", 10, nullptr)) m_bQuitAsked = true;
    return;
  }
  if (!m_bTransport || !race) return;
  switch (button) {
    case kRestart:
      race->ReplayCommand(IKD_RacePageRace::kReplayRestart);
      break;
    case kPlay:
      race->ReplayCommand(IKD_RacePageRace::kReplayPlay);
      break;
    case kSlow:
      race->ReplayCommand(IKD_RacePageRace::kReplaySlow);
      break;
    case kCamera:
      // Forgets the camera from before a fall. If the rider is still down, the next FollowFall
      // remembers the camera chosen here and goes back to the TV camera, so the new choice is what
      // returns after the fall.
      m_iRemembered = -1;
      ShowCamera(race->NextReplayCamera());
      m_oExtra1.SetActive(race->GetReplayCameraKind() == 1);
      break;
    case kRider:
      NextRider();
      break;
    case kPause:
      race->ReplayCommand(IKD_RacePageRace::kReplayPause);
      break;
    case kFast:
      race->ReplayCommand(IKD_RacePageRace::kReplayFast);
      break;
    default:
      ORV::Report("CVOS_ZVReplay::OnTransition: invalid button index!!");
      return;
  }
  // Swaps play and pause at once after a command instead of waiting for the next Update.
  ShowPlayPause();
}

int CVOS_ZVReplay::OnTransition(SKD_ZTransition* transition) {
  int index = -1;
  if (transition && transition->MatchPrefix("BTN_", 4, &index)) {
    Act(index + 1);
    return 0;
  }
  return CRXAfterRaceCamera::OnTransition(transition);
}

bool CVOS_ZVReplay::OnInput(const SInputMessage* message) {
  if (!message) return false;
  // Read before RestoreInterface, which sets m_bShown and would hide that this press found the
  // transport faded.
  const bool wasShown = m_bShown;
  // These two buttons neither bring the transport back nor restart the idle time, so it can fade,
  // or stay faded, while they are in use.
  if (message->action != kReplayZoomButton && message->action != kReplayOtherButton) {
    RestoreInterface();
    m_fIdle = 0.0f;
  }
  // The first press only brings the hidden transport back.
  if (!wasShown) return false;
  // A held OK counts once; its repeats would trigger the focused button again and again.
  if (message->repeat && message->action == CKD_ZInputMng::kOk) return false;
  // The read-out shows only for a player's bike, with a bike to read.
  IKD_RacePageRace* race = m_bTransport ? CKD_RacePageContext::Race() : nullptr;
  const bool human = race && (race->GetFollowedVehicleFlags() & IKD_RacePageRace::kFollowedHuman);
  if (message->action == kReplayTelemetryButton && !message->released && human && m_oTelemetry.GetVehicle()) {
    m_oTelemetry.SetActive(!m_oTelemetry.IsActiveWish());
    return false;
  }
  return CRXAfterRaceCamera::OnInput(message);
}

void CVOS_ZVReplay::FollowFall() {
  IKD_RacePageRace* race = m_bTransport ? CKD_RacePageContext::Race() : nullptr;
  if (!race) return;
  // A fall time of 0 or more means the rider is down. m_iRemembered doubles as the state: -1
  // outside a fall, otherwise the camera to return to, so each branch runs once per fall.
  const bool down = race->GetFollowedFallTime() >= 0.0f;
  if (down && m_iRemembered < 0) {
    m_iRemembered = race->GetReplayCamera();
    ShowCamera(race->SelectReplayTvCamera());
    m_oExtra2.SetActive(true);
  } else if (!down && m_iRemembered >= 0) {
    race->SelectReplayCamera(m_iRemembered);
    ShowCamera(m_iRemembered);
    m_iRemembered = -1;
    // The fall is over: its note goes, and the zoom note shows again over
    // a camera the player may zoom.
    m_oExtra2.SetActive(false);
    m_oExtra1.SetActive(race->GetReplayCameraKind() == 1);
  }
}

void CVOS_ZVReplay::NextRider() {
  IKD_RacePageRace* race = m_bTransport ? CKD_RacePageContext::Race() : nullptr;
  if (!race) return;
  int steps = 0;
  do {
    race->NextReplayRider();
  } while (++steps < kMaxRiderSteps && (race->GetFollowedVehicleFlags() & IKD_RacePageRace::kFollowedParked));
  ShowRider();
  FollowTelemetry();
}

void CVOS_ZVReplay::Zoom() {
  IKD_RacePageRace* race = m_bTransport ? CKD_RacePageContext::Race() : nullptr;
  if (!race) return;
  float input = 0.0f;
  // The zoom note also acts as the switch: while it is inactive an input of 0 is sent, so a zoom
  // in progress gets no further input.
  if (m_oExtra1.IsActiveWish()) {
    CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
    const CKD_ZInputMng* pads = player ? player->GetInputMng() : nullptr;
    input = pads ? pads->GetAnalogValue(0, kReplayTelemetryButton) : 0.0f;
  }
  race->SetReplayZoom(input);
}

void CVOS_ZVReplay::StartSound(float dt) {
  if (!m_bSoundPending) return;
  m_fSoundDelay -= dt;
  if (m_fSoundDelay > 0.0f) return;
  // Cleared before the managers are looked up, so the start is tried once even if there is no
  // sound manager.
  m_bSoundPending = false;
  // The replay music switch: the music, else the track's ambience.
  const bool music = OptionsServices().GetAudio().bytes[SKD_OptionsAudio::kReplayMusic] != 0;
  if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->SetMusicOff(music ? 0 : 1);
  CKD_SoundManager* sounds = CKD_SoundManager::PeekInstance();
  if (!sounds) return;
  if (music) {
    sounds->AmbienceMutex(false);
    sounds->MusicMutex(kReplayMusic);
  } else {
    sounds->AmbienceMutex(true);
  }
  sounds->Update(0.0f, false);
}

void CVOS_ZVReplay::RaisePageCommand() {
  const char* command = GetGlobalLabel();
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  // With no transition manager the label is left in place and is tried again on a later frame.
  if (!command || !transitions) return;
  // Raised once: one the flow refuses is not asked again every frame.
  transitions->AddTransition(command, 100, nullptr);
  ClearGlobalLabel();
}

void CVOS_ZVReplay::Update(float dt) {
  FollowFall();
  Zoom();
  StartSound(dt);
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  // A missing replay counts as paused, which keeps the transport on screen.
  const bool paused = !m_bTransport || !race || !race->IsReplayRunning();
  if (paused) {
    m_fIdle = 0.0f;
    if (!m_bShown) RestoreInterface();
  } else {
    // Idle time grows three units a second, so the fade starts after kIdleToFade / 3 seconds of
    // running replay without input: a limit of 9 would mean 3 seconds.
    m_fIdle += 3.0f * dt;
  }
  // Held under the quit question: once the replay answers again its quit
  // may be asked again.
  CKD_ZNavigationMng* navigation = m_poMovie ? m_poMovie->GetNavigation() : nullptr;
  if (navigation && navigation->IsLocked()) m_bQuitAsked = false;
  if (m_poMovie && m_poMovie->IsInputEnabled()) {
    if (m_fIdle >= kIdleToFade && m_oTransport.GetPlacedObj()) {
      // The full alpha must be read before the first step lowers it, or RestoreInterface would
      // bring back a dimmed transport.
      if (m_iFullAlpha < 0) m_iFullAlpha = m_oTransport.GetAlpha();
      // A linear step that would cover the whole 255 in kFadeSeconds, cut to whole units and
      // stopped at 0.
      int alpha = m_oTransport.GetAlpha() - static_cast<int>(dt * 255.0f / kFadeSeconds);
      SetInterfaceAlpha(static_cast<int16_t>(alpha < 0 ? 0 : alpha));
      // Hidden counts from the first step of the fade, so a press during it only restores the
      // transport.
      m_bShown = false;
    }
    ShowPlayPause();
  }
  CRXAfterRaceCamera::Update(dt);
  // Asked again because the base's update ran in between. Page commands are raised after it, and
  // only while input is enabled.
  if (m_poMovie && m_poMovie->IsInputEnabled()) {
    RaisePageCommand();
    ShowPlayPause();
    // A rider who parks while being followed is left for the next one still riding.
    if (m_bTransport && race && (race->GetFollowedVehicleFlags() & IKD_RacePageRace::kFollowedParked)) NextRider();
  }
}

void CVOS_ZVReplay::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  // Each object goes to the first member that binds it, and the base sees only what is left.
  if (m_oCamera.Bind(object) || m_oRider.Bind(object) || m_oTransport.Bind(object) || m_oTelemetry.Bind(object) ||
      m_oExtra1.Bind(object) || m_oExtra2.Bind(object))
    return;
  for (CKD_ZMovieInterface& b : m_aoButtons)
    if (b.Bind(object)) return;
  CRXAfterRaceCamera::ViewRegisterObj(object);
}
