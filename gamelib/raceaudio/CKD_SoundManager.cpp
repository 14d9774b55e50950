/*
 * Loads the audio settings, hands out the race's sound objects and drives the vehicles' components
 * frame by frame. MusicMutex and AmbienceMutex only record what is wanted; MusicAmbienceMutex, run
 * at the start of each Update, passes it on to the jukebox and the ambience. The vehicle half of
 * Update runs only after Arm and then SetEnabled(true), in that order, and stops at
 * ReleaseVehicleSounds. Within it, loudness, setup, level choice and component updates follow one
 * another, each relying on the step before. Components reach their sounds through plain pointers
 * into the slot tables, so they must not use them after the release.
 */
#include "gamelib/raceaudio/CKD_SoundManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "engine/runtime/SoundListener.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/raceaudio/CKD_AmbientSoundsManager.h"
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/IKD_SoundRace.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "gamelib/raceaudio/VOS_CarCollisionSoundsManager.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/SoundReport.h"
#include "libs/xmllib/XmlFile.h"

// Null until the first GetInstance; PeekInstance hands it out without creating the manager.
CKD_SoundManager* CKD_SoundManager::s_poInstance = nullptr;
// Second gate of Update beside m_bEnabled: Arm sets it and ReleaseVehicleSounds clears it. Being
// static, it can be asked for before any manager exists.
bool CKD_SoundManager::s_bArmed = false;

namespace {

// Returns e itself when it already is an element, so callers pass a first child or a next sibling.
// Null in, or no element left, gives null.
CKD_AbsXmlElement* ManagerNextElement(CKD_AbsXmlElement* e) {
  while (e && !e->IsElement()) e = e->m_poNext;
  return e;
}

// The match is exact and case-sensitive; a null element or one without a name matches nothing.
bool ManagerNameIs(CKD_AbsXmlElement* e, const char* name) {
  const char* n = e ? e->GetNameA() : nullptr;
  return n && std::strcmp(n, name) == 0;
}

// Null while there is no audio manager, so callers check before use.
CKD_Mixer* ManagerMixer() {
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  return audio ? audio->GetMixer() : nullptr;
}

// Clone-or-load over one slot table: the loaded object of the same script
// is cloned into the first empty slot after it; otherwise the script is
// loaded into the first empty slot. A failed load leaves the slot empty.
template <class T>
T* ManagerCloneOrLoad(T* (&slots)[CKD_SoundManager::kSlots], const char* script, bool showMissing,
                      const char* kind, const char* name) {
  if (!script) return nullptr;
  for (int i = 0; i < CKD_SoundManager::kSlots; ++i) {
    if (!slots[i] || !SoundLib::SameName(slots[i]->GetScriptName(), script)) continue;
    // Slots fill from the front and are emptied only all together, so no gap lies before the
    // match. With script A in slot 0 and B in slot 1, a second request for A puts its clone in
    // slot 2.
    for (int j = i + 1; j < CKD_SoundManager::kSlots; ++j) {
      if (slots[j]) continue;
      T* clone = slots[i]->Clone();
      if (!clone) return nullptr;
      // Engines and wheel sets go into the table already active; for collision sets the call is
      // dropped at compile time.
      if constexpr (!std::is_same_v<T, VOS_CarCollisionSoundsManager>) clone->SetActive(true);
      slots[j] = clone;
      RaceAudio::Log("<=============CLONED %s %s position %i%s============>", kind, script, j,
                     std::strcmp(kind, "ENGINE") == 0 ? "" : " ");
      return clone;
    }
    // The table is full. A known script never falls through to the loading loop below.
    return nullptr;
  }
  for (int i = 0; i < CKD_SoundManager::kSlots; ++i) {
    if (slots[i]) continue;
    T* loaded = new T(name);
    // The slot is written only after the script has been read, so a half-read object can never be
    // found and cloned later.
    if (!loaded->ReadScript(script, showMissing)) {
      delete loaded;
      RaceAudio::Log("<=============LOAD %s %s !!!FAILED!!!============>", kind, script);
      return nullptr;
    }
    if constexpr (!std::is_same_v<T, VOS_CarCollisionSoundsManager>) loaded->SetActive(true);
    slots[i] = loaded;
    RaceAudio::Log("<=============LOADED %s %s position %i%s============>", kind, script, i,
                   std::strcmp(kind, "ENGINE") == 0 ? "" : " ");
    return loaded;
  }
  return nullptr;
}

}  // namespace

bool CKD_SoundManager::VehicleScriptPath(const char* name, char* out, size_t capacity) {
  if (!out || !capacity) return false;
  out[0] = '\0';
  if (!name || !name[0]) return false;
  const int n = std::snprintf(out, capacity, "sfx\\%s.vss", name);
  // snprintf returns the length the whole text needs, without the terminator. "engine_falco" needs
  // 20 characters, so a capacity of 20 fails and 21 fits. A cut path is emptied rather than left
  // pointing at some other file.
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    out[0] = '\0';
    return false;
  }
  return true;
}

CKD_SoundManager* CKD_SoundManager::GetInstance() {
  if (!s_poInstance) {
    s_poInstance = new CKD_SoundManager();
    // The result is not needed: if the file can't be read, the members keep their defaults, reverb
    // presets 0 and tunnel attenuation 1. Master volumes reach the mixer only if the audio manager
    // exists by now.
    s_poInstance->LoadAudioGeneralSettings(kConfigPath);
  }
  return s_poInstance;
}

void CKD_SoundManager::DestroyInstance() {
  delete s_poInstance;
  s_poInstance = nullptr;
}

CKD_SoundManager::~CKD_SoundManager() {
  ReleaseVehicleSounds();
  m_oLoudness.Clear();
}

// Once opened, the document is closed on each way out. Elements may come in any order, and those
// with unknown names are passed over.
bool CKD_SoundManager::LoadAudioGeneralSettings(const char* path) {
  CKD_XmlMng& xml = CKD_XmlMng::Instance();
  CKD_AbsXmlDoc* doc = xml.Open(path, false);
  if (!doc) {
    RaceAudio::Report("CKD_SoundManager::LoadAudioGeneralSettings", "could not open %s", path);
    return false;
  }
  if (!xml.Load(doc, false) || !doc->m_poRoot) {
    RaceAudio::Report("CKD_SoundManager::LoadAudioGeneralSettings", "could not Serialize %s", path);
    xml.Close(doc);
    return false;
  }
  // The position in this list is the category number given to the mixer, so the order must stay
  // that of ECategory.
  static const char* const kCategories[6] = {"MUSIC", "SFX", "MENU", "ENVIRONMENT", "ENGINE", "EFFECTS"};
  // The position is the index into m_aiReverb, which GetReverbPreset reads by view kind; reorder
  // both together.
  static const char* const kReverbs[6] = {"iReverbInt",       "iReverbExt",       "iReverbTV",
                                          "iReverbIntTunnel", "iReverbExtTunnel", "iReverbTVTunnel"};
  CKD_Mixer* mixer = ManagerMixer();
  for (CKD_AbsXmlElement* e = ManagerNextElement(doc->m_poRoot->GetFirstChild()); e;
       e = ManagerNextElement(e->m_poNext)) {
    if (ManagerNameIs(e, "MasterVolume")) {
      const char* name = e->GetStringA();
      int category = -1;
      for (int c = 0; c < 6; ++c)
        if (name && SoundLib::SameName(name, kCategories[c])) category = c;
      if (category < 0) {
        RaceAudio::Report("CKD_SoundManager::LoadAudioGeneralSettings", "unsupported master volume!");
        category = 0;
      }
      float values[2] = {0.0f, 0.0f};
      static const char* const kValueNames[2] = {"fValueLock", "fValueDefault"};
      CKD_AbsXmlElement* c = ManagerNextElement(e->GetFirstChild());
      // The two children are read by position: a wrong tag is reported, but its number still fills
      // that place. A missing child leaves 0.
      for (int k = 0; k < 2 && c; ++k, c = ManagerNextElement(c->m_poNext)) {
        if (!ManagerNameIs(c, kValueNames[k]))
          RaceAudio::Report("CKD_SoundManager::LoadAudioGeneralSettings", "unsupported tag");
        values[k] = c->GetFloat(0.0f);
      }
      if (mixer) {
        mixer->SetMasterVolumeAttenuator(category, values[0]);
        mixer->SetMasterVolumeRef(category, values[1]);
        mixer->SetMasterVolume(category, values[1]);
      }
      continue;
    }
    for (int r = 0; r < 6; ++r) {
      if (!ManagerNameIs(e, kReverbs[r])) continue;
      const char* text = e->GetAttributeA("value");
      // Without a value the preset keeps what it had, 0 on the first load.
      if (!text || !text[0]) break;
      m_aiReverb[r] = static_cast<int32_t>(std::strtol(text, nullptr, 10));
      if (m_aiReverb[r] < 0) RaceAudio::Report("CKD_SoundManager::LoadAudioGeneralSettings", ">0 m_%s required", kReverbs[r]);
    }
    if (ManagerNameIs(e, "fTunnelEnvAttenuation")) {
      const char* text = e->GetAttributeA("value");
      if (text && text[0]) {
        m_fTunnelAttenuation = std::strtof(text, nullptr);
        if (m_fTunnelAttenuation < 0.0f || m_fTunnelAttenuation > 1.0f)
          RaceAudio::Report("CKD_SoundManager::LoadAudioGeneralSettings", "invalid m_fAmbienceTunnelAttenuator ");
      }
    }
  }
  xml.Close(doc);
  return true;
}

void CKD_SoundManager::Arm() {
  // Arming switches the manager off, so SetEnabled(true) has to come after Arm for vehicle sounds
  // to run.
  m_bEnabled = false;
  s_bArmed = true;
}

void CKD_SoundManager::SetSoundVehicles(int32_t count, IKD_SoundVehicle* const* vehicles) {
  m_iSoundVehicles = vehicles ? count : 0;
  // Only the pointer is kept, not a copy: the caller's array must stay alive until it is replaced
  // or ReleaseVehicleSounds drops it.
  m_ppSoundVehicles = vehicles;
}

// Null stands for a bad index, an empty entry or a vehicle without a component, which is why each
// loop over the vehicles tests the result.
CKD_SoundComponent* CKD_SoundManager::ComponentAt(int index) const {
  if (!m_ppSoundVehicles || index < 0 || index >= m_iSoundVehicles || !m_ppSoundVehicles[index]) return nullptr;
  return m_ppSoundVehicles[index]->GetSoundComponent();
}

void CKD_SoundManager::LoadVehicleScripts(int32_t count, IKD_SoundVehicle* const* vehicles, const char* const* scripts,
                                          const char* environmentScript) {
  SetSoundVehicles(count, vehicles);
  for (int32_t i = 0; i < m_iSoundVehicles; ++i) {
    CKD_SoundComponent* c = ComponentAt(i);
    if (!c) continue;
    // scripts runs parallel to vehicles, so entry i names the script of vehicle i; a null array
    // gives every component a null name.
    c->LoadScripts(scripts ? scripts[i] : nullptr, environmentScript, false);
    // The normal distances until the race switches to TV ones.
    c->ActivateTVDistances(false);
    m_oLoudness.Add(c);
  }
}

void CKD_SoundManager::StopAllSounds() {
  // Paused components are stopped too, unlike in PostContacts, which skips them.
  for (int32_t i = 0; i < m_iSoundVehicles; ++i)
    if (CKD_SoundComponent* c = ComponentAt(i)) c->StopSounds();
  if (m_poEnvironment) m_poEnvironment->ResetSounds();
}

void CKD_SoundManager::PostContacts() {
  for (int32_t i = 0; i < m_iSoundVehicles; ++i)
    if (CKD_SoundComponent* c = ComponentAt(i); c && !c->IsPaused()) c->PostContacts();
}

void CKD_SoundManager::Flush() {
  for (int i = 0; i < 13; ++i) {
    // A dt of 0 adds nothing to the level timer, yet each round still settles music and ambience
    // and, when armed and enabled, moves the update phase on.
    Update(0.0f, false);
    if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->Update(0);
  }
}

// Usage -1 means no music. Any other usage switches the ambience off, as only one of the two may
// be asked for. The return value is the usage that was replaced, and nothing is heard to change
// until MusicAmbienceMutex runs.
int32_t CKD_SoundManager::MusicMutex(int32_t usage) {
  const int32_t previous = m_iMusicUsage;
  if (usage != m_iMusicUsage) {
    m_iMusicUsage = usage;
    RaceAudio::Log("MusicMutex: command %i, status %i, Ambience %i", usage, previous, m_bAmbienceOn ? 1 : 0);
    if (usage != -1 && m_bAmbienceOn) {
      m_bAmbienceOn = false;
      RaceAudio::Log("MusicMutex: forced ambience off");
    }
  }
  return previous;
}

void CKD_SoundManager::AmbienceMutex(bool on) {
  // Mirror of MusicMutex: switching the ambience on withdraws the music request. Switching it off
  // requests no music in its place.
  if (on == m_bAmbienceOn) return;
  m_bAmbienceOn = on;
  if (on && m_iMusicUsage != -1) {
    m_iMusicUsage = -1;
    RaceAudio::Log("MusicMutex: forced Music off");
  }
}

void CKD_SoundManager::MusicAmbienceMutex() {
  if (m_bAmbienceOn && m_iMusicUsage != -1)
    RaceAudio::Report("CKD_SoundManager::MusicAmbienceMutex", "ambience and music both asked for");
  if (m_poAmbience) {
    // Once an ambience is loaded, the music usage alone decides: usage -1 turns it on, anything
    // else turns it off. AmbienceMutex(false) with no music therefore lasts only until the next
    // call here.
    m_bAmbienceOn = m_iMusicUsage == -1;
    if (m_bAmbienceOn != m_poAmbience->IsEnabled()) {
      m_poAmbience->SetEnabled(m_bAmbienceOn);
      m_poAmbience->Update();
    }
    m_poAmbience->Update();
  }
  if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance())
    if (!CKD_AudioManager::IsNoAudio())
      if (CKD_JukeBox* jukebox = audio->GetJukeBox()) {
        // The preferred song goes with the first command after it was set.
        if (jukebox->GetCurrentUsage() != m_iMusicUsage && m_iMusicUsage != -1) {
          // Clearing the entry makes it count for one command only. While the usage is -1 this
          // branch is not taken, so a preferred song stays pending until music is next asked for.
          jukebox->SetUsage(m_iMusicUsage, m_iMusicEntry);
          m_iMusicEntry = -1;
        } else {
          jukebox->SetUsage(m_iMusicUsage, -1);
        }
      }
}

void CKD_SoundManager::ResetAmbience() {
  if (!m_poAmbience) return;
  const bool enabled = m_poAmbience->IsEnabled();
  m_poAmbience->SetEnabled(false);
  // The update between the two switches lets the album act on being disabled; without it the flag
  // would be back before anything had seen the change.
  m_poAmbience->Update();
  m_poAmbience->SetEnabled(enabled);
}

CKD_AmbientSoundsManager* CKD_SoundManager::LoadAmbienceSoundsManager(int32_t song, bool report) {
  if (!m_poAmbience) {
    CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
    CKD_StreamPlayer* player = audio ? audio->CreateStreamPlayers(CKD_AmbientSoundsManager::kAlbumPath) : nullptr;
    if (!player && report) RaceAudio::Report("CKD_SoundManager::LoadAmbienceSoundsManager", "no album");
    // Built even when there is no stream player. Later calls return this same object and ignore
    // their song until ReleaseVehicleSounds deletes it.
    m_poAmbience = new CKD_AmbientSoundsManager(player, song);
    m_poAmbience->SetCategory(CAT_ENVIRONMENT);
  }
  return m_poAmbience;
}

void CKD_SoundManager::SetTunnelAttenuationMode(int32_t mode) {
  if (mode != 0 && mode != 1) {
    RaceAudio::Report("CKD_SoundManager::SetTunnelAttenuationMode", "wrong type");
    return;
  }
  // Mode 1 is inside a tunnel, 0 outside. The state is kept even when no ambience is loaded.
  m_iTunnelState = mode;
  if (m_poAmbience) m_poAmbience->SetTunnelFactor(mode == 1 ? m_fTunnelAttenuation : 1.0f);
}

int32_t CKD_SoundManager::GetReverbPreset(int32_t viewKind) const {
  // Kinds 0 to 2 are interior, exterior and TV, and 3 to 5 the same in a tunnel. Any unknown kind
  // gets the exterior preset.
  switch (viewKind) {
    case 0: return m_aiReverb[0];
    case 2: return m_aiReverb[2];
    case 3: return m_aiReverb[3];
    case 4: return m_aiReverb[4];
    case 5: return m_aiReverb[5];
    default: return m_aiReverb[1];
  }
}

void CKD_SoundManager::DuckMusic(bool duck) {
  CKD_Mixer* mixer = ManagerMixer();
  if (!mixer) return;
  // The flag makes repeated calls harmless: a second duck would otherwise save the lowered value
  // and lose the original. With 0.8 saved and a level of 0.5, the music plays at 0.4 until the
  // release brings back 0.8.
  if (duck && !m_bMusicDucked) {
    m_bMusicDucked = true;
    m_fSavedMusicAttenuator = mixer->GetCategory(CAT_MUSIC)->m_fAttenuator;
    const CDB_GameConfig* config = CDB_GameConfig::Instance();
    const float level = config ? config->fPauseMusicAttenuator : 0.5f;
    const float a = m_fSavedMusicAttenuator * level;
    mixer->SetMasterVolumeAttenuator(CAT_MUSIC, a >= 0.0f && a <= 1.0f ? a : 0.5f);
  } else if (!duck && m_bMusicDucked) {
    m_bMusicDucked = false;
    const float s = m_fSavedMusicAttenuator;
    mixer->SetMasterVolumeAttenuator(CAT_MUSIC, s > 0.0f && s <= 1.0f ? s : 1.0f);
  }
}

void CKD_SoundManager::SetRaceSoundCategoriesEnabled(bool enabled) {
  // Music and menu sounds are left as they are.
  if (CKD_Mixer* mixer = ManagerMixer())
    for (int c : {CAT_SFX, CAT_ENVIRONMENT, CAT_ENGINE, CAT_EFFECTS}) mixer->SetCategoryEnabled(c, enabled);
}

void CKD_SoundManager::SetMusicCategoryEnabled(bool enabled) {
  if (CKD_Mixer* mixer = ManagerMixer()) mixer->SetCategoryEnabled(CAT_MUSIC, enabled);
}

VOS_CarEngineSound* CKD_SoundManager::CloneEngine(const char* script, bool showMissing) {
  return ManagerCloneOrLoad(m_apoEngines, script, showMissing, "ENGINE", "Engine");
}

VOS_CarWheelsSoundManager* CKD_SoundManager::CloneWheels(const char* script, bool showMissing) {
  return ManagerCloneOrLoad(m_apoWheels, script, showMissing, "WHEELS", "Wheels");
}

VOS_CarCollisionSoundsManager* CKD_SoundManager::CloneCollisions(const char* script, bool showMissing) {
  return ManagerCloneOrLoad(m_apoCollisions, script, showMissing, "COLLISIONS", "Engine");
}

CKD_EnvironmentSoundComponent* CKD_SoundManager::LoadEnvironment(const char* script, bool) {
  if (!script) return nullptr;
  // Only one environment slot is used: once it is taken, a clone for a
  // second player would have nowhere to go.
  if (m_poEnvironment) return nullptr;
  auto* loaded = new CKD_EnvironmentSoundComponent();
  // On failure m_poEnvironment stays null, so a later call may try again.
  if (!loaded->ReadScript(script, -1, false)) {
    delete loaded;
    RaceAudio::Report("CKD_SoundManager::LoadEnvironment", "load failed!");
    RaceAudio::Log("<=============LOAD INT DMG %s !!!FAILED!!!============>", script);
    return nullptr;
  }
  m_poEnvironment = loaded;
  RaceAudio::Log("<=============LOADED INT DMG %s ============>", script);
  return loaded;
}

void CKD_SoundManager::ReleaseVehicleSounds() {
  m_oLoudness.Clear();
  // The race's rooms end with it: menus and replays are heard dry.
  if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->SetReverbPreset(0);
  // The components' own pointers to these objects are not cleared here. Dropping the vehicle list
  // and disarming below keeps this manager from running a component on freed sounds.
  for (int i = 0; i < kSlots; ++i) {
    delete m_apoEngines[i];
    m_apoEngines[i] = nullptr;
    delete m_apoWheels[i];
    m_apoWheels[i] = nullptr;
    delete m_apoCollisions[i];
    m_apoCollisions[i] = nullptr;
  }
  if (m_poAmbience) {
    m_poAmbience->Release();
    delete m_poAmbience;
    m_poAmbience = nullptr;
  }
  delete m_poEnvironment;
  m_poEnvironment = nullptr;
  m_iSoundVehicles = 0;
  m_ppSoundVehicles = nullptr;
  s_bArmed = false;
}

// Marks the vehicles to be heard: the players first, then repeatedly the nearest one left. It only
// fills m_aiLevels; ApplyLevels does the pausing.
void CKD_SoundManager::ChooseLevels() {
  const int32_t count = m_iSoundVehicles < kMaxLevels ? m_iSoundVehicles : kMaxLevels;
  for (int i = 0; i < kMaxLevels; ++i) m_aiLevels[i] = i < count ? LEVEL_OFF : LEVEL_NONE;
  int listeners[2] = {-1, -1};
  for (int i = 0, n = 0; i < count && n < 2; ++i)
    if (CKD_SoundComponent* c = ComponentAt(i); c && c->IsPlayer()) listeners[n++] = i;
  // A second player counts as a listener only if the race says it has two.
  if (listeners[1] >= 0 && !(m_poRace && m_poRace->HasTwoListeners())) listeners[1] = -1;
  int chosen = 0;
  for (int l : listeners)
    if (l >= 0) {
      m_aiLevels[l] = LEVEL_FULL;
      ++chosen;
    }
  // Up to ten vehicles are all heard, so no distances are needed.
  if (count <= 10) {
    for (int i = 0; i < count; ++i) m_aiLevels[i] = LEVEL_FULL;
    return;
  }
  auto positionOf = [&](int i) { return ComponentAt(i) ? ComponentAt(i)->State().m_vCentre : ORV::GVector3{}; };
  // Without a player vehicle 0 is the reference; being at distance 0 from itself, it is normally
  // the first one chosen.
  ORV::GVector3 reference = positionOf(listeners[0] >= 0 ? listeners[0] : 0);
  bool second = false;
  for (int pass = 0; pass < 10 && chosen < count; ++pass) {
    int nearest = -1;
    // Distances are compared squared, so a vehicle 1000 m or more from the reference is never
    // picked.
    float best = 1000000.0f;
    for (int i = 0; i < count; ++i) {
      if (m_aiLevels[i] != LEVEL_OFF) continue;
      const float d2 = (positionOf(i) - reference).Length2();
      if (d2 < best) {
        best = d2;
        nearest = i;
      }
    }
    if (nearest < 0) break;
    m_aiLevels[nearest] = LEVEL_FULL;
    ++chosen;
    // Vehicles within 10 m of the one just chosen are near: they stay
    // paused but count towards ending the passes.
    const ORV::GVector3 point = positionOf(nearest);
    for (int i = 0; i < count; ++i)
      if (m_aiLevels[i] == LEVEL_OFF && (positionOf(i) - point).Length2() < 100.0f) {
        m_aiLevels[i] = LEVEL_NEAR;
        ++chosen;
      }
    if (listeners[1] >= 0) {
      // With two listeners the passes take turns: the first measures from listener 0, the second
      // from listener 1, and so on, so neither uses up all ten passes.
      second = !second;
      reference = positionOf(second ? listeners[1] : listeners[0]);
    }
  }
}

void CKD_SoundManager::ApplyLevels() {
  const int32_t count = m_iSoundVehicles < kMaxLevels ? m_iSoundVehicles : kMaxLevels;
  // The environment is detached everywhere first, so that the loop below finds it free and can
  // give it to a player again.
  for (int i = 0; i < count; ++i)
    if (CKD_SoundComponent* c = ComponentAt(i); c && c->GetEnvironment()) {
      c->GetEnvironment()->AttachTarget(false, c);
      c->SetEnvironment(nullptr);
    }
  for (int i = 0; i < count; ++i) {
    CKD_SoundComponent* c = ComponentAt(i);
    if (!c) continue;
    // LEVEL_NEAR and LEVEL_OFF both end up paused; only LEVEL_FULL plays.
    c->SetPaused(m_aiLevels[i] != LEVEL_FULL);
    // IsAttached turns the others away once the first player has the environment.
    if (c->IsPlayer() && m_poEnvironment && !m_poEnvironment->IsAttached()) {
      c->SetEnvironment(m_poEnvironment);
      m_poEnvironment->AttachTarget(true, c);
    }
  }
}

void CKD_SoundManager::Update(float dt, bool force) {
  // Comes before the gate below, so music and ambience are still handled while no race sounds are
  // armed or enabled.
  MusicAmbienceMutex();
  if (!m_bEnabled || CKD_AudioManager::IsNoAudio() || !s_bArmed) return;
  // Apply divides by the sum that Measure leaves, so the two must stay in this order.
  m_oLoudness.Measure();
  m_oLoudness.Apply();
  for (int i = 0; i < m_iSoundVehicles; ++i)
    if (CKD_SoundComponent* c = ComponentAt(i); c && !c->IsSetUp()) c->SetupFromVehicle();
  // The timer starts at 2, so the first frame that gets here chooses levels at once; after that, a
  // new choice comes each time more than a second has built up.
  m_fLevelTimer += dt;
  if (m_iSoundVehicles > kMaxLevels) RaceAudio::Report("CKD_SoundManager::Update", "assumed < DB::TOTAL_COMPETITORS cars");
  // Taken every frame before any new choice, so the comparison below sees only what changed in
  // this frame.
  std::memcpy(m_aiPreviousLevels, m_aiLevels, sizeof m_aiLevels);
  if (m_fLevelTimer > 1.0f) {
    ChooseLevels();
    m_fLevelTimer = 0.0f;
  }
  // force applies the levels even when none has changed, for instance to attach the environment
  // again.
  bool changed = force;
  for (int i = 0; i < kMaxLevels && !changed; ++i) changed = m_aiLevels[i] != m_aiPreviousLevels[i];
  if (changed) ApplyLevels();
  // The listener's component first: the others read the listener position
  // and view it leaves for this frame.
  const int32_t count = m_iSoundVehicles < kMaxLevels ? m_iSoundVehicles : kMaxLevels;
  int first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (CKD_SoundComponent* c = ComponentAt(i); c && c->IsPlayer() && c->IsListener()) first = i;
  // Vehicle first was found with a component just above, so c needs no null test here.
  if (first >= 0)
    if (CKD_SoundComponent* c = ComponentAt(first); !c->IsPaused()) c->Update(3.0f * dt, m_iUpdatePhase);
  for (int i = 0; i < count; ++i)
    if (CKD_SoundComponent* c = ComponentAt(i); c && i != first && !c->IsPaused()) c->Update(3.0f * dt, m_iUpdatePhase);
  // The phase runs 0, 1, 2 and matches the factor 3 on dt: a component that does some work in one
  // phase out of three is given the time since its last turn, 0.048 s for frames of 0.016 s.
  m_iUpdatePhase = (m_iUpdatePhase + 1) % 3;
  m_iPreviousTunnelState = m_iTunnelState;
}
