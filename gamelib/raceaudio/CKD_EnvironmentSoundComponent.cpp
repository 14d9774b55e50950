/*
 * Builds a track's sound places and mobile sounds from a script and the XML file beside it, then
 * drives them each frame from the listener's position and the race's state. ReadScript loads the
 * library, gives the places their sound instances and ends with the mobile sounds; Clone builds
 * the places again for another component. Update does nothing until AttachTarget has supplied a
 * target. It passes the places their distance, and they ask back through AskLevel, answered by
 * ComputeLevel, ComputeSpotEvents and IsLevelForced. Asking for the spot event uses it up, so the
 * order of questions matters.
 */
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/runtime/SoundListener.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/raceaudio/CKD_EnvironmentSound.h"
#include "gamelib/raceaudio/CKD_MobileSound.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundRace.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/SoundReport.h"
#include "libs/xmllib/XmlFile.h"

namespace {

int32_t g_iEnvLiveComponents = 0;

// Gives null for a missing library, a negative index or an unknown template. An instance it
// returns must go back through Release.
CKD_Sound* EnvInstance(CKD_SoundLib* library, int32_t index) {
  CKD_SoundTemplate* t = library && index >= 0 ? library->GetSoundTemplate(index) : nullptr;
  return t ? t->GetSoundInstance() : nullptr;
}

bool EnvNameIs(CKD_AbsXmlElement* e, const char* name) {
  const char* n = e ? e->GetNameA() : nullptr;
  return n && std::strcmp(n, name) == 0;
}

// Returns e itself when it is already an element, so a loop must pass e->m_poNext to move on.
CKD_AbsXmlElement* EnvNextElement(CKD_AbsXmlElement* e) {
  while (e && !e->IsElement()) e = e->m_poNext;
  return e;
}

int32_t EnvGameMode() {
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_eGameMode : DB::GAMEMODE_NONE;
}

int32_t EnvSession() {
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_eRaceSession : DB::SESSION_NONE;
}

}  // namespace

// The table ties script keys to field offsets, so a field added to the struct also needs an entry
// here with the matching type.
const SStructDesc* SKD_EnvironmentScript::Desc() {
  using E = SKD_EnvironmentScript;
  static const SStructField fields[] = {
      MakeStructField("iEnvSoundsNumber", SFT_INT, offsetof(E, iEnvSoundsNumber)),
      MakeStructField("iDefaultMaxDist", SFT_INT, offsetof(E, iDefaultMaxDist)),
      MakeStructField("iDefaultMinDist", SFT_INT, offsetof(E, iDefaultMinDist)),
      MakeStructField("fDefaultGain", SFT_FLOAT, offsetof(E, fDefaultGain)),
      MakeStructField("szLibFileName", SFT_TEXT, offsetof(E, szLibFileName)),
  };
  static const SStructDesc desc = {sizeof(E), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

const SStructDesc* SKD_EnvironmentSoundScript::Desc() {
  using E = SKD_EnvironmentSoundScript;
  static const SStructField fields[] = {
      MakeStructField("szEnvSoundName", SFT_TEXT, offsetof(E, szEnvSoundName)),
      MakeStructField("iSoundIndex", SFT_INT, offsetof(E, iSoundIndex)),
      MakeStructField("vPosition", SFT_VECTOR3, offsetof(E, vPosition)),
      MakeStructField("fMaxDist", SFT_FLOAT, offsetof(E, fMaxDist)),
      MakeStructField("fMinDist", SFT_FLOAT, offsetof(E, fMinDist)),
      MakeStructField("fFreq", SFT_FLOAT, offsetof(E, fFreq)),
      MakeStructField("fGain", SFT_FLOAT, offsetof(E, fGain)),
      MakeStructField("bIsDopplerActive", SFT_BOOL, offsetof(E, bIsDopplerActive)),
      MakeStructField("iLoopsNumber", SFT_INT, offsetof(E, iLoopsNumber)),
      MakeStructField("iDelay", SFT_INT, offsetof(E, iDelay)),
  };
  static const SStructDesc desc = {sizeof(E), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

CKD_EnvironmentSoundComponent::CKD_EnvironmentSoundComponent() {
  ++g_iEnvLiveComponents;
  // Without a config the thresholds 2 and 6 and the level 1 from the class declaration stay.
  if (const CDB_GameConfig* config = CDB_GameConfig::Instance()) {
    m_iLowThreshold = config->iLowTreshold;
    m_iHighThreshold = config->iOffTreshold;
    m_iDefaultLevel = config->iDefaultLevel;
  }
}

// Sounds are stopped and released before the library is destroyed, because they are instances of
// its templates.
CKD_EnvironmentSoundComponent::~CKD_EnvironmentSoundComponent() {
  for (int i = 0; i < kSounds; ++i) {
    CKD_EnvironmentSound* s = m_apoSounds[i];
    if (!s) continue;
    for (int k = 0; k < 3; ++k)
      if (CKD_Sound* sound = s->GetSound(k)) {
        sound->Stop();
        sound->Release();
      }
    s->Clear();
    delete s;
    m_apoSounds[i] = nullptr;
  }
  for (CKD_MobileSound*& m : m_apoMobiles) {
    if (m && m->m_poSound) {
      m->m_poSound->Stop();
      m->m_poSound->Release();
    }
    delete m;
    m = nullptr;
  }
  if (m_poLibrary)
    if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->DestroySoundLib(m_poLibrary);
  --g_iEnvLiveComponents;
}

int32_t CKD_EnvironmentSoundComponent::GetLiveCount() { return g_iEnvLiveComponents; }

// A name may have up to 127 characters, and a refused one leaves the present library as it is.
// After that check the old library goes first; an empty name, the no-library name or a run without
// audio then leaves none and returns false.
bool CKD_EnvironmentSoundComponent::SetupSounds(const char* libraryName) {
  if (!libraryName || std::strlen(libraryName) >= sizeof m_szLibraryName) {
    RaceAudio::Report("CKD_EnvironmentSoundComponent::SetupSounds", "too long name");
    return false;
  }
  m_bLibraryLoaded = false;
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  if (m_poLibrary && audio) audio->DestroySoundLib(m_poLibrary);
  m_poLibrary = nullptr;
  RaceAudio::CopyField(m_szLibraryName, sizeof m_szLibraryName, libraryName);
  if (audio && !CKD_AudioManager::IsNoAudio() && libraryName[0] &&
      !SoundLib::SameName(libraryName, CKD_AudioManager::kNoLibraryName))
    m_poLibrary = audio->CreateSoundLib(libraryName, false, false);
  m_bLibraryLoaded = m_poLibrary != nullptr;
  return m_bLibraryLoaded;
}

// Can run again on a component already set up: m_bSetUp then keeps the existing places and their
// instances, and just their parameters are read anew. A failure to open the file leaves the places
// untouched.
bool CKD_EnvironmentSoundComponent::ReadScript(const char* path, int32_t, bool showMissing) {
  if (!path || !path[0]) {
    if (!showMissing) return false;
    RaceAudio::Report("CKD_EnvironmentSoundComponent::ReadScript", "zero-length filename");
    return false;
  }
  if (std::strlen(path) >= sizeof m_szScriptName) {
    RaceAudio::Report("CKD_EnvironmentSoundComponent::ReadScript", "too long name");
    return false;
  }
  RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, path);
  CRWStruct rw;
  const int ch = rw.Open(path, showMissing);
  if (ch < 0) {
    if (showMissing) RaceAudio::Report("CKD_EnvironmentSoundComponent::ReadScript", "%s not found", path);
    return false;
  }
  SKD_EnvironmentScript header;
  rw.Read(ch, &header, SKD_EnvironmentScript::Desc(), false);
  int32_t count = header.iEnvSoundsNumber > 0 ? header.iEnvSoundsNumber : 0;
  // The count comes from the file: every record takes at least a byte, so a
  // count beyond what is left is damage, not a reason to read on past the end.
  if (count > rw.Remaining(ch)) {
    RaceAudio::Report("CKD_EnvironmentSoundComponent::ReadScript", "%d environment sounds: the file ends before them",
                      count);
    count = static_cast<int32_t>(rw.Remaining(ch));
  }
  if (count > kSounds)
    RaceAudio::Report("CKD_EnvironmentSoundComponent::ReadScript", "%d environment sounds: the excess is ignored",
                      count);
  if (!m_bLibraryLoaded) SetupSounds(header.szLibFileName);
  SKD_EnvironmentSoundScript r;  // keys missing from a record keep the previous record's
  for (int32_t i = 0; i < count; ++i) {
    if (rw.Remaining(ch) == 0) {
      count = i;  // the records end with the file
      break;
    }
    rw.Read(ch, &r, SKD_EnvironmentSoundScript::Desc(), false);
    if (i >= kSounds) continue;  // read past, so the file stays in step
    if (!m_bSetUp && !m_apoSounds[i]) m_apoSounds[i] = new CKD_EnvironmentSound(this);
    CKD_EnvironmentSound* s = m_apoSounds[i];
    if (!s) continue;
    // The loops are crossed: level 0 plays template 1 and level 1 plays template 0. The indices
    // are set before the library check, so a place without a library has them too.
    s->SetTemplateIndex(0, 1);
    s->SetTemplateIndex(1, 0);
    s->SetEnabled(true);
    if (!m_bLibraryLoaded) continue;
    if (!m_bSetUp) {
      s->SetSound(EnvInstance(m_poLibrary, 1), 1, CKD_EnvironmentSound::SLOT_LEVEL0);
      s->SetSound(EnvInstance(m_poLibrary, 0), 0, CKD_EnvironmentSound::SLOT_LEVEL1);
      s->SetSound(EnvInstance(m_poLibrary, 2), 2, CKD_EnvironmentSound::SLOT_SPOT);
    }
    s->SetGain(r.fGain);
    s->SetMaxDist(r.fMaxDist);
    s->SetMinDist(r.fMinDist);
    // The sound object loops by itself when the delay is 0 and the loop count is 11, the endless
    // mark. A record with 3 loops, or with 11 loops and a delay of 500, gets a sound that does not
    // loop.
    const bool loops = r.iDelay == 0 && r.iLoopsNumber == CKD_EnvironmentSound::kEndlessLoops;
    for (int k = 0; k < 2; ++k)
      if (CKD_Sound* sound = s->GetSound(k)) {
        if (r.fFreq > 0.0f) sound->SetFreq(r.fFreq);
        sound->SetGain(r.fGain, false);
        sound->SetLooping(loops);
      }
    if (CKD_Sound* spot = s->GetSound(CKD_EnvironmentSound::SLOT_SPOT)) spot->SetLooping(false);
    s->SetPos(r.vPosition);
    for (int k = 0; k < 3; ++k) m_afBase[i][k] = r.vPosition[k];
    s->SetLoops(r.iLoopsNumber);
    s->SetStartDelay(r.iDelay);
  }
  m_iSoundCount = count < kSounds ? count : kSounds;
  m_bSetUp = true;
  rw.Close(ch);
  // The mobile sounds are optional: the file beside the script, ".xml".
  char mobile[160];
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '\\');
  const char* slash2 = std::strrchr(path, '/');
  if (slash2 > slash) slash = slash2;
  const int stem = static_cast<int>(dot && (!slash || dot > slash) ? dot - path : std::strlen(path));
  std::snprintf(mobile, sizeof mobile, "%.*s.xml", stem, path);
  LoadMobileSounds(mobile);
  return true;
}

// Animation names are looked up in the race at this moment. With no race set the targets stay at
// -1 and Start leaves those sounds silent, so the race has to be known to the manager before the
// script is read.
bool CKD_EnvironmentSoundComponent::LoadMobileSounds(const char* path) {
  CKD_XmlMng& xml = CKD_XmlMng::Instance();
  CKD_AbsXmlDoc* doc = xml.Open(path, false);
  if (!doc) {
    RaceAudio::Report("CKD_EnvironmentSoundComponent::LoadMobileSounds", "could not open %s", path);
    return false;
  }
  if (!xml.Load(doc, false) || !doc->m_poRoot) {
    xml.Close(doc);
    RaceAudio::Report("CKD_EnvironmentSoundComponent::LoadMobileSounds", "could not Serialize %s", path);
    return false;
  }
  const CKD_SoundManager* manager = CKD_SoundManager::PeekInstance();
  const IKD_SoundRace* race = manager ? manager->GetRace() : nullptr;
  int slot = 0;
  // The slot moves on for each child element, also for one with another name, which leaves its
  // slot empty. The limit of 10 therefore counts elements, not sounds created.
  for (CKD_AbsXmlElement* e = EnvNextElement(doc->m_poRoot->GetFirstChild()); e;
       e = EnvNextElement(e->m_poNext), ++slot) {
    if (slot >= kMobileSounds) {
      RaceAudio::Report("CKD_EnvironmentSoundComponent::LoadMobileSounds", "more than %d mobile sounds: the rest is ignored",
                        kMobileSounds);
      break;
    }
    if (!EnvNameIs(e, "MobileSound")) continue;
    if (m_apoMobiles[slot]) continue;  // read once
    auto* m = new CKD_MobileSound();
    m_apoMobiles[slot] = m;
    for (CKD_AbsXmlElement* c = EnvNextElement(e->GetFirstChild()); c; c = EnvNextElement(c->m_poNext)) {
      if (EnvNameIs(c, "szAnimName")) {
        const char* name = c->GetStringA();
        if (race && name) {
          const int32_t target = race->FindAnimatedTarget(name);
          if (target >= 0) m->m_iTarget = target;
        }
      } else if (EnvNameIs(c, "iSoundIndex")) {
        // The new instance is fetched before the old one is released, so an index without a
        // template keeps the earlier sound.
        if (CKD_Sound* s = EnvInstance(m_poLibrary, c->GetInt(-1))) {
          if (m->m_poSound) m->m_poSound->Release();
          m->m_poSound = s;
        }
      } else {
        static const char* const kKeys[3] = {"fMinDist", "fMaxDist", "fAttenuator"};
        float* const values[3] = {&m->m_fMinDist, &m->m_fMaxDist, &m->m_fAttenuator};
        for (int k = 0; k < 3; ++k)
          if (EnvNameIs(c, kKeys[k])) {
            // The fallback of -1 fails the test below, as do negative and non-finite values, so
            // the field keeps what it had.
            const float v = c->GetFloat(-1.0f);
            if (v >= 0.0f && std::isfinite(v)) *values[k] = v;
          }
      }
    }
  }
  xml.Close(doc);
  return true;
}

// The caller owns the result and gets null when there is no audio. The target is not copied, so
// the clone needs its own AttachTarget before Update has any effect.
CKD_EnvironmentSoundComponent* CKD_EnvironmentSoundComponent::Clone() const {
  if (CKD_AudioManager::IsNoAudio()) return nullptr;
  auto* c = new CKD_EnvironmentSoundComponent();
  RaceAudio::CopyField(c->m_szScriptName, sizeof c->m_szScriptName, m_szScriptName);
  c->m_bActive = m_bActive;
  c->m_iSoundCount = m_iSoundCount;
  c->m_bSetUp = m_bSetUp;
  if (m_poLibrary) c->SetupSounds(m_szLibraryName);
  for (int i = 0; i < kSounds; ++i) {
    const CKD_EnvironmentSound* from = m_apoSounds[i];
    if (!from) continue;
    auto* to = new CKD_EnvironmentSound(c);
    c->m_apoSounds[i] = to;
    for (int k = 0; k < 3; ++k) to->SetTemplateIndex(k, from->GetTemplateIndex(k));
    to->SetEnabled(true);
    for (int k = 0; k < 3; ++k) {
      CKD_Sound* s = from->GetSound(k) ? EnvInstance(c->m_poLibrary, from->GetTemplateIndex(k)) : nullptr;
      to->SetSound(s, from->GetTemplateIndex(k), k);
    }
    to->SetGain(from->GetGain());
    to->SetMaxDist(from->GetMaxDist());
    to->SetMinDist(from->GetMinDist());
    const bool loops = from->GetStartDelay() == 0 && from->GetLoops() == CKD_EnvironmentSound::kEndlessLoops;
    for (int k = 0; k < 3; ++k) {
      CKD_Sound* src = from->GetSound(k);
      CKD_Sound* dst = to->GetSound(k);
      if (!src || !dst) continue;
      dst->SetFreq(src->GetFreq());
      dst->SetGain(src->GetGain(), false);
      dst->SetLooping(k < 2 && loops);
    }
    to->SetSpotFrequency(from->GetSpotFrequency());
    float p[3];
    from->GetPos(p);
    to->SetPos(p);
    for (int k = 0; k < 3; ++k) c->m_afBase[i][k] = p[k];
    to->SetLoops(from->GetLoops());
    to->SetPlayCount(from->GetPlayCount());
    to->SetStartDelay(from->GetStartDelay());
  }
  return c;
}

// A change of state requests a stop, which Update carries out once if the component is then
// inactive. Calling this again with the same flag requests nothing and just replaces the target.
void CKD_EnvironmentSoundComponent::AttachTarget(bool active, CKD_SoundComponent* target) {
  if (active != m_bAttached) m_bNeedsStop = true;
  m_bAttached = active;
  m_poTarget = target;
  m_bActive = active;
}

// Offsets are added to the stored base, not to the present position, so calls do not add up: a
// base x of 10 with an offset of 2 gives 12 however often it is set.
void CKD_EnvironmentSoundComponent::SetOffset(const float* o) {
  for (int i = 0; i < m_iSoundCount; ++i)
    if (CKD_EnvironmentSound* s = m_apoSounds[i]) {
      const float p[3] = {m_afBase[i][0] + o[0], m_afBase[i][1] + o[1], m_afBase[i][2] + o[2]};
      s->SetPos(p);
    }
}

void CKD_EnvironmentSoundComponent::ResetSounds() {
  for (CKD_EnvironmentSound* s : m_apoSounds)
    if (s) s->Reset();
}

void CKD_EnvironmentSoundComponent::Update(int32_t dtMs) {
  // Without a target nothing below runs, not even the pending stop or the start counter.
  if (!m_poTarget) return;
  if (!m_bActive && m_bNeedsStop) {
    for (int i = 0; i < m_iSoundCount; ++i)
      if (m_apoSounds[i]) m_apoSounds[i]->stop();
    m_bNeedsStop = false;
  }
  const CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  const ORV::ISoundListener* listener = audio ? audio->GetListener() : nullptr;
  // This counts calls, not milliseconds: the counter goes from 0 through 5, so the first six
  // updates with a target leave the places unprocessed and the seventh is the first to reach them.
  // The mobile sounds do not wait for it.
  if (m_iStartCounter <= m_iStartDelay) {
    ++m_iStartCounter;
  } else if (m_bLibraryLoaded && listener && (m_bSetUp || m_iSoundCount > 0) && m_bActive) {
    const ORV::GVector3& l = listener->GetPosition();
    const ORV::GVector3& lv = listener->GetVelocity();
    const float velocity[3] = {lv.x, lv.y, lv.z};
    // While this is set, AskLevel may share one set of answers among the places. A question from
    // outside the loop is computed anew and can use up the spot event.
    m_bInFrame = true;
    for (int i = 0; i < m_iSoundCount; ++i) {
      CKD_EnvironmentSound* s = m_apoSounds[i];
      if (!s || !s->HasSound()) continue;
      const float* p = s->Position();
      const float dx = p[0] - l.x, dy = p[1] - l.y, dz = p[2] - l.z;
      s->Process(std::sqrt(dx * dx + dy * dy + dz * dz), velocity, dtMs);
    }
    m_bInFrame = false;
  }
  // A mobile sound goes where its object is, when the race can say.
  const CKD_SoundManager* manager = CKD_SoundManager::PeekInstance();
  const IKD_SoundRace* race = manager ? manager->GetRace() : nullptr;
  for (CKD_MobileSound* m : m_apoMobiles) {
    if (!m) continue;
    ORV::GVector3 at;
    // The position is replaced whole or not at all: a failed lookup or a non-finite coordinate
    // leaves the last good one.
    if (race && m->m_iTarget >= 0 && race->GetAnimatedTargetPosition(m->m_iTarget, &at) && std::isfinite(at.x) &&
        std::isfinite(at.y) && std::isfinite(at.z)) {
      m->m_afPosition[0] = at.x;
      m->m_afPosition[1] = at.y;
      m->m_afPosition[2] = at.z;
    }
    // This follows the position step, so a sound that starts now starts where its object is in
    // this frame. Start refuses a sound without a target, so the repeated call does nothing for
    // it.
    if (m_bActive && !m->IsPlaying()) m->Start();
    if (!m_bActive && m->IsPlaying()) m->Stop();
    m->Update();
  }
  // The frame's race event is taken even when no sound asked for it (a
  // sound that asked took it already).
  if (!m_bFrameAsked) ComputeSpotEvents();
  m_bFrameAsked = false;
}

void CKD_EnvironmentSoundComponent::AskLevelFirst(int32_t* level, bool* spot, bool* force) {
  if (!m_bInFrame) {
    *force = IsLevelForced();
    *spot = ComputeSpotEvents();
    *level = ComputeLevel();
    return;
  }
  m_bFrameForced = IsLevelForced();
  *spot = ComputeSpotEvents();
  m_iFrameLevel = ComputeLevel();
  m_bFrameAsked = true;
  *force = m_bFrameForced;
  *level = m_iFrameLevel;
}

// True means the race position decides, and fixedLevel is left unwritten; false means fixedLevel
// holds the level to use.
bool CKD_EnvironmentSoundComponent::ModeEvaluates(int32_t* fixedLevel) const {
  const int32_t session = EnvSession();
  switch (EnvGameMode()) {
    case DB::QUICKRACE:
    case DB::TUTORIAL:
    case DB::ONLINE_QUICKRACE:
      return true;
    case DB::ONLINE_CHAMPIONSHIP:
      if (session == DB::RACE_1) return true;
      *fixedLevel = 1;
      return false;
    case DB::WEEKEND:
    case DB::CHAMPIONSHIP:
      // The range test below depends on the order of the session enumerators: whatever lies from
      // FREE_PRACTICE_1 through WARM_UP gets level 1, other sessions the default level.
      if (session == DB::RACE_1 || session == DB::RACE_2) return true;
      *fixedLevel = session >= DB::FREE_PRACTICE_1 && session <= DB::WARM_UP ? 1 : m_iDefaultLevel;
      return false;
    case DB::TIMEATTACK:
    case DB::CHALLENGE:
      *fixedLevel = 1;
      return false;
    default:
      *fixedLevel = m_iDefaultLevel;
      return false;
  }
}

int32_t CKD_EnvironmentSoundComponent::ComputeLevel() {
  if (!m_poTarget || !m_poTarget->GetOwner()) {
    RaceAudio::Report("CKD_EnvironmentSoundComponent::ComputeLevel", "null target");
    return m_iDefaultLevel;
  }
  int32_t level = m_iDefaultLevel;
  if (!ModeEvaluates(&level)) return level;
  const SKD_VehicleSoundState& s = m_poTarget->State();
  // IsLevelForced tests the same bit, so that in its modes the default level chosen here is
  // applied at once.
  if (s.m_uRaceFlags & (1u << 8)) return m_iDefaultLevel;
  // The negated test also sends a progress that is not a number to level 0, as it does exactly 30.
  if (!(s.m_fRaceProgress > 30.0f)) return 0;
  const int32_t p = s.m_iRacePosition;
  if (p > m_iHighThreshold) return 2;
  if (p > m_iLowThreshold && p < m_iHighThreshold) return 1;
  return 0;
}

bool CKD_EnvironmentSoundComponent::TakesPart(bool started) const {
  const int32_t session = EnvSession();
  switch (EnvGameMode()) {
    case DB::QUICKRACE:
    case DB::INSTANTRACE:
      return started;
    case DB::WEEKEND:
    case DB::CHAMPIONSHIP:
      return session == DB::RACE_1 || session == DB::RACE_2;
    case DB::ATTRACT:
      return true;
    default:
      return false;
  }
}

// Answering stores the position and start state it compared with, which uses the event up. Going
// from 5 to 4, the first call gives true and the next, comparing 4 with 4, gives false. With the
// initial -1, a first position of 3 is no gain.
bool CKD_EnvironmentSoundComponent::ComputeSpotEvents() {
  if (!m_poTarget || !m_poTarget->GetOwner()) {
    RaceAudio::Report("CKD_EnvironmentSoundComponent::ComputeSpotEvents", "null target");
    return false;
  }
  const CKD_SoundManager* manager = CKD_SoundManager::PeekInstance();
  const IKD_SoundRace* race = manager ? manager->GetRace() : nullptr;
  const bool started = race && race->IsStarted();
  if (!TakesPart(started)) return false;
  const SKD_VehicleSoundState& s = m_poTarget->State();
  // This returns before storing, so once the bit clears the position is compared with the last one
  // stored before it was set.
  if (s.m_uRaceFlags & (1u << 8)) return false;
  bool result = s.m_iRacePosition < m_iPreviousPosition;
  m_iPreviousPosition = s.m_iRacePosition;
  // The start is an event even when no place was gained, and m_bPreviousStarted keeps it from
  // repeating in the next call.
  if (started && !m_bPreviousStarted) result = true;
  m_bPreviousStarted = started;
  return result;
}

// Forcing sends SetLevel through ChangeLevel even when the level is steady. In the modes listed,
// the cases that force are ones where ComputeLevel returns the default level, so that level takes
// effect instead of just being stored.
bool CKD_EnvironmentSoundComponent::IsLevelForced() {
  const int32_t mode = EnvGameMode();
  const int32_t session = EnvSession();
  const bool forcing = mode == DB::QUICKRACE || mode == DB::ATTRACT ||
                       ((mode == DB::WEEKEND || mode == DB::CHAMPIONSHIP) &&
                        (session == DB::RACE_1 || session == DB::RACE_2));
  if (!forcing) return false;
  return !m_poTarget || !m_poTarget->GetOwner() || (m_poTarget->State().m_uRaceFlags & (1u << 8)) != 0;
}
