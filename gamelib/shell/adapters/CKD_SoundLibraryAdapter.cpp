/*
 * Carries the shell's sound calls to the audio manager and the race sound manager, and answers the
 * audio library's file requests through the RAM drive. InitAudio comes first and Shutdown last; in
 * between, Update drives the race sounds, then the library, then the music log. Calls that go
 * through PeekInstance do nothing when there is no race sound manager, while those on GetInstance
 * can bring one into being, as CreateRaceAudioManager does.
 */
#include "gamelib/shell/adapters/CKD_SoundLibraryAdapter.h"

#include <cstdio>

#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/shell/adapters/IKD_RamDrive.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/CKD_ZSoundSystem.h"
#include "libs/plyxplayer/ZSoundLibrary.h"

CKD_SoundLibraryAdapter* CKD_SoundLibraryAdapter::Instance() {
  static CKD_SoundLibraryAdapter s_oAdapter;
  return &s_oAdapter;
}

int CKD_SoundLibraryAdapter::InitAudio(ORV::CEngine* engine) {
  // The file services are installed before the manager starts, so they are in place for whatever
  // its start-up opens.
  CKD_AudioManager::SetFileServices(this);
  m_oClock.Reset();
  const int code = CKD_AudioManager::InitManager(engine, false);
  // The null check keeps a repeated call from replacing a sound system that Shutdown still has to
  // delete.
  if (code != 0 && !m_poMenuSounds) {
    m_poMenuSounds = new CKD_ZSoundSystem();
    SetZSoundSystem(m_poMenuSounds);
  }
  return code;
}

void CKD_SoundLibraryAdapter::Update(float frameSeconds) {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  // A frame without time (the first after a loading) leaves every sound
  // as it is.
  if (!manager || !(frameSeconds > 0.0f)) return;
  const uint32_t ms = m_oClock.Advance(frameSeconds);
  // The race sound manager first: its update hands the music command to
  // the jukebox and, in a race, runs the vehicles' sounds.
  if (CKD_SoundManager* race = CKD_SoundManager::PeekInstance()) race->Update(frameSeconds, false);
  manager->Update(ms);
  NoteMusic();
}

void CKD_SoundLibraryAdapter::NoteMusic() {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  // No manager, no-audio mode and no jukebox all end in a null box, hence preset -1 and a null p,
  // which is treated as no music.
  CKD_JukeBox* box = manager && !CKD_AudioManager::IsNoAudio() ? manager->GetJukeBox() : nullptr;
  const int32_t preset = box ? box->GetCurrentPreset() : -1;
  const MusicPreset* p = box ? box->GetPreset(preset) : nullptr;
  // The first song the album's stream really plays: the run's log shows the
  // music is heard, not only chosen.
  const CKD_StreamPlayer* player = p ? box->GetPlayer(p->m_iAlbum) : nullptr;
  // While the preset is unchanged, the empty buffer means that no song has been logged yet.
  // GetCurrentSongFile fills it once a song plays, so later frames stay silent.
  if (preset == m_iNotedPreset) {
    if (!m_szNotedSong[0] && player && player->IsPlaying() &&
        player->GetCurrentSongFile(m_szNotedSong, sizeof m_szNotedSong))
      std::fprintf(stderr, "qrb2009: music: %s playing\n", m_szNotedSong);
    return;
  }
  m_iNotedPreset = preset;
  m_szNotedSong[0] = '\0';
  static const char* const kUsages[] = {"Menu", "Replay", "Game", "Credits", "Special1", "Special2", "InGame", "Podium"};
  // The range test keeps the index within the eight names: usage 2 prints Game. Without a preset p
  // is null and the stop line is printed.
  if (p && p->m_iUsage >= 0 && p->m_iUsage < 8)
    std::fprintf(stderr, "qrb2009: music: the %s album plays\n", kUsages[p->m_iUsage]);
  else
    std::fprintf(stderr, "qrb2009: music stopped\n");
}

void CKD_SoundLibraryAdapter::CreateRaceAudioManager() { CKD_SoundManager::GetInstance(); }

void CKD_SoundLibraryAdapter::DestroyRaceAudioManager() { CKD_SoundManager::DestroyInstance(); }

int32_t CKD_SoundLibraryAdapter::MusicMutex(int32_t command) {
  return CKD_SoundManager::GetInstance()->MusicMutex(command);
}

void CKD_SoundLibraryAdapter::AmbienceMutex(bool on) { CKD_SoundManager::GetInstance()->AmbienceMutex(on); }

// Runs the race sounds alone: unlike Update, it moves neither the clock nor the audio manager.
void CKD_SoundLibraryAdapter::SoundFrameUpdate(float frameTime) {
  if (CKD_SoundManager* race = CKD_SoundManager::PeekInstance()) race->Update(frameTime, false);
}

void CKD_SoundLibraryAdapter::EnableSoundFrameUpdate() { CKD_SoundManager::GetInstance()->SetEnabled(true); }

void CKD_SoundLibraryAdapter::StopVehicleSounds() {
  if (CKD_SoundManager* race = CKD_SoundManager::PeekInstance()) race->StopAllSounds();
}

void CKD_SoundLibraryAdapter::ResetAmbientStream() {
  if (CKD_SoundManager* race = CKD_SoundManager::PeekInstance()) race->ResetAmbience();
}

void CKD_SoundLibraryAdapter::EnableMusicCategory() { CKD_SoundManager::SetMusicCategoryEnabled(true); }

void CKD_SoundLibraryAdapter::SetMusicEntry(int32_t entry) { CKD_SoundManager::GetInstance()->SetMusicEntry(entry); }

void CKD_SoundLibraryAdapter::Shutdown() {
  // The race sound manager goes first, while the audio manager is still up.
  CKD_SoundManager::DestroyInstance();
  m_iNotedPreset = -1;
  if (m_poMenuSounds) {
    // The global pointer is cleared before the delete so that it never refers to a dead object,
    // and only if it is still ours, so a system installed by someone else stays.
    if (GetZSoundSystem() == m_poMenuSounds) SetZSoundSystem(nullptr);
    delete m_poMenuSounds;
    m_poMenuSounds = nullptr;
  }
  CKD_AudioManager::Shutdown();
  // The services stay installed until the audio manager has shut down, and are removed only if
  // they are still this adapter.
  if (CKD_AudioManager::GetFileServices() == this) CKD_AudioManager::SetFileServices(nullptr);
  m_oPreloaded.clear();
}

CKD_Mixer* CKD_SoundLibraryAdapter::GetMixer() {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  return manager ? manager->GetMixer() : nullptr;
}

void CKD_SoundLibraryAdapter::RefreshFirstAlbum() {
  if (CKD_AudioManager* manager = CKD_AudioManager::GetInstance()) manager->GetAlbum(0);
}

void CKD_SoundLibraryAdapter::PrepareStreams(int32_t key) {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  if (CKD_JukeBox* box = manager ? manager->GetJukeBox() : nullptr) box->PreloadUsage(key);
}

bool CKD_SoundLibraryAdapter::PreloadFile(const char* path, int) {
  if (!path || !Shell::Neighbours().ramDrive->Load(path)) return false;
  // Only a path that the RAM drive accepted is recorded, and the set keeps a repeated path once.
  m_oPreloaded.insert(path);
  return true;
}

// A path matches only when spelled exactly as it was given to PreloadFile.
bool CKD_SoundLibraryAdapter::HoldsFile(const char* path) { return path && m_oPreloaded.count(path) != 0; }
