/*
 * Runs the audio manager for the shell: starts it, feeds it frame time, acts as its file services
 * and shuts it down. Files are loaded through the RAM drive neighbour, and their paths are
 * remembered until Shutdown so that HoldsFile can answer.
 */
#include "gamelib/shell/CKD_SoundLibraryAdapter.h"

#include "gamelib/shell/IKD_RamDrive.h"
#include "gamelib/shell/ShellNeighbours.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CKD_ZSoundSystem.h"
#include "libs/plyxplayer/ZSoundLibrary.h"

CKD_SoundLibraryAdapter* CKD_SoundLibraryAdapter::Instance() {
  static CKD_SoundLibraryAdapter s_oAdapter;
  return &s_oAdapter;
}

int CKD_SoundLibraryAdapter::InitAudio(ORV::CEngine* engine) {
  // Set before InitManager, so the file services are already in place while the manager starts.
  CKD_AudioManager::SetFileServices(this);
  m_fCarryMs = 0.0f;
  const int code = CKD_AudioManager::InitManager(engine, false);
  if (code != 0 && !m_poMenuSounds) {
    m_poMenuSounds = new CKD_ZSoundSystem();
    SetZSoundSystem(m_poMenuSounds);
  }
  return code;
}

void CKD_SoundLibraryAdapter::Update(float frameSeconds) {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  // The negated test also refuses a NaN frame time, which a plain comparison with zero would let
  // through.
  if (!manager || !(frameSeconds > 0.0f)) return;
  m_fCarryMs += frameSeconds * 1000.0f;
  if (m_fCarryMs > 60000.0f) m_fCarryMs = 60000.0f;  // a stalled frame is not played back
  // The manager takes whole milliseconds and the rest is carried over. A frame of 16.7 ms passes
  // 16 and keeps 0.7; the next makes 17.4 and passes 17.
  const uint32_t whole = static_cast<uint32_t>(m_fCarryMs);
  m_fCarryMs -= static_cast<float>(whole);
  manager->Update(whole);
}

void CKD_SoundLibraryAdapter::Shutdown() {
  if (m_poMenuSounds) {
    // Unregistered before the delete, and only if no other sound system has replaced it.
    if (GetZSoundSystem() == m_poMenuSounds) SetZSoundSystem(nullptr);
    delete m_poMenuSounds;
    m_poMenuSounds = nullptr;
  }
  CKD_AudioManager::Shutdown();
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
  m_oPreloaded.insert(path);
  return true;
}

bool CKD_SoundLibraryAdapter::HoldsFile(const char* path) { return path && m_oPreloaded.count(path) != 0; }
