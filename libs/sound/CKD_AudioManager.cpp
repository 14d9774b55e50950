/*
 * Starts and tears down the sound library's single manager and hands out the libraries, album
 * players, mixer and jukebox it owns. InitManager settles the device and the no-audio flag as
 * static state before it builds anything, because the jukebox load and the creation methods read
 * them. Libraries and players sit in fixed slot arrays where null means free, so a freed slot is
 * reused, and a counter beside each array must change together with its slots. Update passes
 * elapsed time on to the players.
 */
#include "libs/sound/CKD_AudioManager.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/runtime/AudioDevice.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/XAudioDevice.h"
#include "libs/genericlib/PerformanceTimer.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_ReverbPresets.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/SoundReport.h"

CKD_AudioManager* CKD_AudioManager::s_poInstance = nullptr;
// Null with the flag clear before InitManager, but set with the flag raised when the device is
// muted; this is why SetSpeakerConfig and SetReverbPreset test both.
ORV::IAudioDevice* CKD_AudioManager::s_poDevice = nullptr;
IKD_SoundFileServices* CKD_AudioManager::s_poFiles = nullptr;
bool CKD_AudioManager::s_bNoAudio = false;

namespace {

// drive + folder + base name + ".xml" for names longer than 3 characters.
std::string NormaliseSoundLibName(const char* name) {
  // Only a dot after the last separator starts an extension: "Sfx\Car.v2\engine" keeps its
  // folder's dot and becomes "Sfx\Car.v2\engine.xml", and "engine.wav" becomes "engine.xml".
  std::string n(name);
  if (n.size() <= 3) return n;
  const size_t slash = n.find_last_of("\\/:");
  const size_t dot = n.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) n.erase(dot);
  return n + ".xml";
}

}  // namespace

CKD_AudioManager::CKD_AudioManager() { CKD_SoundTemplate::AllocStaticResources(); }

CKD_AudioManager::~CKD_AudioManager() {
  // The jukebox holds pointers to players in m_apoPlayers, so it goes before them. The static
  // template resources taken in the constructor are released last, once the libraries are gone.
  delete m_poJukeBox;
  for (auto*& player : m_apoPlayers) {
    delete player;
    player = nullptr;
  }
  for (auto*& lib : m_apoSoundLibs) {
    delete lib;
    lib = nullptr;
  }
  delete m_poMixer;
  CKD_SoundTemplate::FreeStaticResources();
}

int CKD_AudioManager::InitManager(ORV::CEngine* engine, bool report) {
  return InitManager(engine ? engine->GetAudioDevice() : nullptr, report);
}

int CKD_AudioManager::InitManager(ORV::IAudioDevice* device, bool report) {
  if (s_poInstance) {
    // One manager per process: a second start keeps the first.
    if (report) SoundLib::Report("CKD_AudioManager::InitManager", "already instanced singleton");
    return s_bNoAudio ? 0 : kAudioOn;
  }
  // A device that never started plays nothing either.
  const auto* engineDevice = dynamic_cast<ORV::CXAudioDevice*>(device);
  // Only a CXAudioDevice can be asked whether it started; any other implementation of the
  // interface is taken as given.
  if (engineDevice && !engineDevice->IsInitialized()) device = nullptr;
  s_poDevice = device;
  s_bNoAudio = !device || device->GetAudioParams().mute;
  InitPerformanceFrequency();
  s_poInstance = new (std::nothrow) CKD_AudioManager();
  if (!s_poInstance) return s_bNoAudio ? 0 : kAudioOn;
  // These steps wait until s_poInstance is set: GetJukeBox loads the presets, and
  // CKD_JukeBox::Load fetches the manager through GetInstance and gives up on null.
  s_poInstance->CreateMixer();
  s_poInstance->GetJukeBox();
  SoundLib::Report("CKD_AudioManager::InitManager", "audio manager started%s", s_bNoAudio ? " without audio" : "");
  return s_bNoAudio ? 0 : kAudioOn;
}

void CKD_AudioManager::Shutdown() {
  // The device outlives the manager: leave it dry for the next one.
  if (s_poInstance && s_poInstance->m_iReverbPreset != CKD_ReverbPresets::kNone && s_poDevice && !s_bNoAudio)
    s_poDevice->SetReverb(nullptr);
  // Deleting null does nothing, so a shutdown without a manager is harmless. The installed file
  // services are kept for the next start.
  delete s_poInstance;
  s_poInstance = nullptr;
  s_poDevice = nullptr;
  s_bNoAudio = false;
}

void CKD_AudioManager::PumpUpdate() {
  if (s_poInstance) s_poInstance->Update(0);
}

CKD_Mixer* CKD_AudioManager::CreateMixer() {
  // InitManager has already made the mixer, so a later call gets null rather than the existing
  // one; GetMixer returns that.
  if (m_poMixer) {
    SoundLib::Report("CKD_AudioManager::CreateMixer", "no double creation allowed");
    return nullptr;
  }
  m_poMixer = new (std::nothrow) CKD_Mixer();
  if (!m_poMixer) SoundLib::Report("CKD_AudioManager::CreateMixer", "null m_poMixer ");
  return m_poMixer;
}

ORV::ISoundListener* CKD_AudioManager::GetListener() const { return s_poDevice ? s_poDevice->GetListener() : nullptr; }

void CKD_AudioManager::SetSpeakerConfig(int32_t config) {
  if (s_bNoAudio || !s_poDevice) return;
  s_poDevice->SetSpeakerConfig(config);
}

void CKD_AudioManager::SetReverbPreset(int32_t preset) {
  if (s_bNoAudio || !s_poDevice) return;
  pl::audio::Reverb room;
  const bool known = CKD_ReverbPresets::Get(preset, &room);
  if (!known && preset != CKD_ReverbPresets::kNone) {
    SoundLib::Report("CKD_AudioManager::SetReverbPreset", "unknown reverb preset %d", preset);
    preset = CKD_ReverbPresets::kNone;
  }
  float send = m_poMixer ? m_poMixer->GetSendGain() : 1.0f;
  // Clamps the send gain to 0..1. A NaN fails the first comparison and becomes 0.
  send = send > 0.0f ? (send < 1.0f ? send : 1.0f) : 0.0f;
  // An unknown preset has become kNone by now, so asking for it repeatedly reports each time but
  // reaches the device at most once while the send gain stays the same.
  if (preset == m_iReverbPreset && send == m_fReverbSendGain) return;
  m_iReverbPreset = preset;
  m_fReverbSendGain = send;
  // The preset's wet share is scaled on this local copy: 40 percent at a send gain of 0.5 reaches
  // the device as 20.
  room.wetPercent *= send;
  s_poDevice->SetReverb(known ? &room : nullptr);
}

CKD_SoundLib* CKD_AudioManager::CreateSoundLib(const char* name, bool report, bool deferLoad, int) {
  if (s_bNoAudio || !name) return nullptr;
  // Sound scripts name "no library" so.
  if (SoundLib::SameName(name, kNoLibraryName)) return nullptr;
  // Normalising comes before the search, so "engine.wav" and "engine.xml" share one library. The
  // search comes before the limit check, so a loaded library is still handed out when all slots
  // are taken.
  const std::string normal = NormaliseSoundLibName(name);
  if (CKD_SoundLib* found = FindSoundLib(normal.c_str())) {
    ++m_aiSoundLibRefs[found->GetSlot()];
    return found;
  }
  if (m_iSoundLibs >= kMaxSoundLibs) {
    SoundLib::Report("CKD_AudioManager::CreateSoundLib", ": Index of SoundLib:out of bounds %i", m_iSoundLibs);
    return nullptr;
  }
  int slot = 0;
  while (slot < kMaxSoundLibs && m_apoSoundLibs[slot]) ++slot;
  if (slot >= kMaxSoundLibs) return nullptr;
  m_apoSoundLibs[slot] = new (std::nothrow) CKD_SoundLib(slot);
  if (!m_apoSoundLibs[slot]) return nullptr;
  m_aiSoundLibRefs[slot] = 1;
  ++m_iSoundLibs;
  // A failed load empties the slot again, and the return below then yields null. With deferLoad
  // the library comes back without its file loaded.
  if (!deferLoad && !m_apoSoundLibs[slot]->LibFileLoad(normal.c_str(), report)) FreeSoundLibSlot(slot);
  return m_apoSoundLibs[slot];
}

// The slot must be occupied, since the library count drops unconditionally.
void CKD_AudioManager::FreeSoundLibSlot(int slot) {
  delete m_apoSoundLibs[slot];
  m_apoSoundLibs[slot] = nullptr;
  m_aiSoundLibRefs[slot] = 0;
  --m_iSoundLibs;
}

void CKD_AudioManager::DestroySoundLib(CKD_SoundLib* lib) {
  if (s_bNoAudio || !lib) return;
  const int slot = lib->GetSlot();
  if (slot < 0 || slot >= kMaxSoundLibs || m_apoSoundLibs[slot] != lib) return;
  // Each successful CreateSoundLib needs one call here: after two for the same name the count is
  // 2, the first call leaves 1 and the second frees the library.
  if (--m_aiSoundLibRefs[slot] <= 0) FreeSoundLibSlot(slot);
}

// Compares the name as given, without normalising it, and adds no reference.
CKD_SoundLib* CKD_AudioManager::FindSoundLib(const char* name) const {
  for (CKD_SoundLib* lib : m_apoSoundLibs)
    if (lib && SoundLib::SameName(lib->GetName(), name)) return lib;
  return nullptr;
}

int CKD_AudioManager::GetSoundLibRefCount(int slot) const {
  return slot >= 0 && slot < kMaxSoundLibs ? m_aiSoundLibRefs[slot] : 0;
}

CKD_StreamPlayer* CKD_AudioManager::CreateStreamPlayers(const char* albumPath) {
  if (s_bNoAudio) return nullptr;
  if (m_iStreamPlayers >= kMaxStreamPlayers) {
    SoundLib::Report("CKD_AudioManager::CreateStreamPlayers", ": Index of albums:out of bounds %i", m_iStreamPlayers);
    return nullptr;
  }
  int slot = 0;
  while (slot < kMaxStreamPlayers && m_apoPlayers[slot]) ++slot;
  if (slot >= kMaxStreamPlayers) return nullptr;
  CKD_StreamPlayer* player = new (std::nothrow) CKD_StreamPlayer(slot);
  if (!player) return nullptr;
  m_apoPlayers[slot] = player;
  ++m_iStreamPlayers;
  // The load's result does not affect the return value: the caller gets the player either way, and
  // a null path leaves it without an album. The manager keeps ownership.
  if (albumPath) player->Load(albumPath, true);
  return player;
}

// More than a lookup: the chosen player becomes the only active one. An index that is out of range
// or names an empty slot deactivates all players and returns null.
CKD_StreamPlayer* CKD_AudioManager::GetAlbum(int index) {
  for (int i = 0; i < kMaxStreamPlayers; ++i)
    if (m_apoPlayers[i] && i != index) m_apoPlayers[i]->SetActive(false);
  if (index < 0 || index >= kMaxStreamPlayers || !m_apoPlayers[index]) return nullptr;
  m_apoPlayers[index]->SetActive(true);
  return m_apoPlayers[index];
}

CKD_StreamPlayer* CKD_AudioManager::GetActiveAlbum() const {
  for (CKD_StreamPlayer* player : m_apoPlayers)
    if (player && player->IsActive()) return player;
  // With no active player the one in slot 0 stands in, which is null if that slot is empty.
  return m_apoPlayers[0];
}

CKD_StreamPlayer* CKD_AudioManager::GetStreamPlayer(int index) const {
  return index >= 0 && index < kMaxStreamPlayers ? m_apoPlayers[index] : nullptr;
}

void CKD_AudioManager::DestroyStreamPlayer(CKD_StreamPlayer* player) {
  if (!player) return;
  // The pointer is only compared until a slot matches, so one the manager does not hold is
  // ignored.
  for (auto*& p : m_apoPlayers)
    if (p == player) {
      delete p;
      p = nullptr;
      --m_iStreamPlayers;
      return;
    }
}

CKD_JukeBox* CKD_AudioManager::GetJukeBox() {
  // The jukebox is kept even when its file fails to load; it then has no presets, and later calls
  // do not try again. Each preset loaded takes one of the manager's player slots.
  if (!m_poJukeBox) {
    m_poJukeBox = new (std::nothrow) CKD_JukeBox();
    if (m_poJukeBox && m_poJukeBox->Load(kJukeBoxPath, false))
      SoundLib::Report("CKD_AudioManager::GetJukeBox", "jukebox presets loaded: %d", m_poJukeBox->GetPresetCount());
  }
  return m_poJukeBox;
}

void CKD_AudioManager::Update(uint32_t elapsedMs) {
  for (CKD_StreamPlayer* player : m_apoPlayers)
    if (player) player->Update(elapsedMs);
}
