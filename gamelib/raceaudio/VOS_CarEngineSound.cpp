/*
 * Drives the engine, gear shift, exhaust, transmission and backfire sounds of one vehicle from its
 * rpm, torque and gear. ReadScript loads the settings and builds the wave forms, then SetupSounds
 * and SetupCarKitSounds fill one shared array of sounds, m_apoSounds. Wave forms, the shift table
 * and the exhaust list all refer to entries of that array, and the destructor releases the sounds
 * from there. SetRpm and SetTorque store values that Process passes to the wave forms, while
 * SetGear and PlayExhaustPop start one-shot sounds directly. Process does its full work only when
 * the engine is audible and active, or when forced.
 */
#include "gamelib/raceaudio/VOS_CarEngineSound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "gamelib/raceaudio/CKD_BackFireSound.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/VOS_TransmissionSound.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/CKD_WaveForm.h"
#include "libs/sound/SoundReport.h"
#include "engine/runtime/SoundListener.h"

namespace {

// A null or empty name counts as no library, just like the audio manager's own marker name, so
// callers can test all three at once.
bool EngineIsNoLibrary(const char* name) {
  return !name || !name[0] || SoundLib::SameName(name, CKD_AudioManager::kNoLibraryName);
}

// "Exhaust" in any letter case begins the name.
bool EngineHasExhaustPrefix(const char* name) {
  // Seven letters and the terminating zero. "Exhaust2" is cut to "Exhaust" and matches, while a
  // shorter name such as "Exh" ends early and doesn't.
  char head[8] = {};
  for (int i = 0; i < 7 && name[i]; ++i) head[i] = name[i];
  return SoundLib::SameName(head, "Exhaust");
}

}  // namespace

SKD_EngineScript::SKD_EngineScript() {
  std::snprintf(szFileName, sizeof szFileName, "InvalidName!");
  std::snprintf(szCarKitFileName, sizeof szCarKitFileName, "InvalidName!");
}

const SStructDesc* SKD_EngineScript::Desc() {
  using E = SKD_EngineScript;
  // The key texts are written apart from the members, so a member can be renamed without changing
  // the script keys. The type given must agree with the member's, as the value is placed by byte
  // offset.
  static const SStructField fields[] = {
      MakeStructField("szFileName", SFT_TEXT, offsetof(E, szFileName)),
      MakeStructField("szCarKitFileName", SFT_TEXT, offsetof(E, szCarKitFileName)),
      MakeStructField("uiMinRpm", SFT_INT, offsetof(E, uiMinRpm)),
      MakeStructField("uiMaxRpm", SFT_INT, offsetof(E, uiMaxRpm)),
      MakeStructField("uiWaveForms", SFT_INT, offsetof(E, uiWaveForms)),
      MakeStructField("fMinDist", SFT_FLOAT, offsetof(E, fMinDist)),
      MakeStructField("fMaxDist", SFT_FLOAT, offsetof(E, fMaxDist)),
      MakeStructField("fMinDistTV", SFT_FLOAT, offsetof(E, fMinDistTV)),
      MakeStructField("fMaxDistTV", SFT_FLOAT, offsetof(E, fMaxDistTV)),
      MakeStructField("fMinDistAI", SFT_FLOAT, offsetof(E, fMinDistAI)),
      MakeStructField("fMaxDistAI", SFT_FLOAT, offsetof(E, fMaxDistAI)),
      MakeStructField("fOverRevPercent", SFT_FLOAT, offsetof(E, fOverRevPercent)),
      MakeStructField("iTransmissionWaveforms", SFT_INT, offsetof(E, iTransmissionWaveforms)),
      MakeStructField("bTransmissionActive", SFT_BOOL, offsetof(E, bTransmissionActive)),
      MakeStructField("bOscillatorActive", SFT_BOOL, offsetof(E, bOscillatorActive)),
      MakeStructField("iOscillatorPeriod", SFT_INT, offsetof(E, iOscillatorPeriod)),
      MakeStructField("fOscillatorAmplitude", SFT_FLOAT, offsetof(E, fOscillatorAmplitude)),
      MakeStructField("iEngineRPMDivisor", SFT_INT, offsetof(E, iEngineRPMDivisor)),
      MakeStructField("fNegTorqueWeight", SFT_FLOAT, offsetof(E, fNegTorqueWeight)),
      MakeStructField("bHasBackfire", SFT_BOOL, offsetof(E, bHasBackfire)),
  };
  static const SStructDesc desc = {sizeof(E), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

const SStructDesc* SKD_BackFireScript::Desc() {
  using B = SKD_BackFireScript;
  // The spelling "Treshold" is part of the script keys; correcting it here alone would part the
  // table from scripts that use it.
  static const SStructField fields[] = {
      MakeStructField("fMinGain", SFT_FLOAT, offsetof(B, fMinGain)),
      MakeStructField("fMaxGain", SFT_FLOAT, offsetof(B, fMaxGain)),
      MakeStructField("fMinDuration", SFT_FLOAT, offsetof(B, fMinDuration)),
      MakeStructField("fMaxDuration", SFT_FLOAT, offsetof(B, fMaxDuration)),
      MakeStructField("fAccumulatorTreshold", SFT_FLOAT, offsetof(B, fAccumulatorTreshold)),
      MakeStructField("fReleaseTreshold", SFT_FLOAT, offsetof(B, fReleaseTreshold)),
      MakeStructField("fDeactivationTreshold", SFT_FLOAT, offsetof(B, fDeactivationTreshold)),
      MakeStructField("fTimeTreshold", SFT_FLOAT, offsetof(B, fTimeTreshold)),
      MakeStructField("fMaxTimeValue", SFT_FLOAT, offsetof(B, fMaxTimeValue)),
      MakeStructField("fFadeTime", SFT_FLOAT, offsetof(B, fFadeTime)),
      MakeStructField("iSampleIndex", SFT_INT, offsetof(B, iSampleIndex)),
  };
  static const SStructDesc desc = {sizeof(B), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

// The random state is seeded for each engine and later picks the exhaust pops.
VOS_CarEngineSound::VOS_CarEngineSound(const char* name) : m_iRandomState(RaceAudio::CounterSeed()) {
  RaceAudio::CopyField(m_szName, sizeof m_szName, name ? name : "Engine");
  RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, "InvalidName!");
}

VOS_CarEngineSound::~VOS_CarEngineSound() {
  // Sounds go first, while their libraries still exist. The wave forms below then only hold
  // pointers to released sounds, which is why each one is cleared before it is deleted.
  for (CKD_Sound*& s : m_apoSounds)
    if (s) {
      s->Stop();
      s->Release();
      s = nullptr;
    }
  for (CKD_WaveForm*& w : m_apoWaveForms) {
    if (w) w->ClearSound();
    delete w;
    w = nullptr;
  }
  // The transmission's wave forms also point into m_apoSounds, so they are detached before the
  // transmission is deleted.
  if (m_poTransmission)
    for (int i = 0; i < VOS_TransmissionSound::kMaxWaveForms; ++i)
      if (CKD_WaveForm* w = m_poTransmission->GetWaveForm(i)) w->ClearSound();
  delete m_poTransmission;
  delete m_poBackFire;
  // The libraries go last, after the instances made from their templates. The manager may be gone
  // already, and then they are left alone.
  if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) {
    if (m_poLibrary) audio->DestroySoundLib(m_poLibrary);
    if (m_poCarKit) audio->DestroySoundLib(m_poCarKit);
  }
}

// Reads the structures strictly in file order: engine, backfire, engine wave forms, transmission
// wave forms. It returns false if the script can't be opened or the sounds can't be set up; in the
// second case the values read are kept.
bool VOS_CarEngineSound::ReadScript(const char* script, bool showMissing) {
  if (script && script[0]) RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, script);
  CRWStruct rw;
  const int ch = rw.Open(m_szScriptName, showMissing);
  if (ch < 0) return false;
  rw.Read(ch, &m_oScript, SKD_EngineScript::Desc(), false);
  // Read even when bHasBackfire is off, so that the next read starts at the first wave form.
  rw.Read(ch, &m_oBackFireScript, SKD_BackFireScript::Desc(), false);
  // A negative AI distance means that the script gives none of its own, so the normal distance is
  // used.
  if (m_oScript.fMinDistAI < 0.0f) m_oScript.fMinDistAI = m_oScript.fMinDist;
  if (m_oScript.fMaxDistAI < 0.0f) m_oScript.fMaxDistAI = m_oScript.fMaxDist;
  if (m_oScript.bHasBackfire) {
    // A second read reuses the existing backfire object and only refreshes its settings.
    if (!m_poBackFire) m_poBackFire = new CKD_BackFireSound();
    const SKD_BackFireScript& b = m_oBackFireScript;
    m_poBackFire->SetEnabled(true);
    m_poBackFire->SetMinGain(b.fMinGain);
    m_poBackFire->SetMaxGain(b.fMaxGain);
    m_poBackFire->SetMinDuration(b.fMinDuration);
    m_poBackFire->SetMaxDuration(b.fMaxDuration);
    m_poBackFire->SetAccumulatorTreshold(b.fAccumulatorTreshold);
    m_poBackFire->SetReleaseTreshold(b.fReleaseTreshold);
    m_poBackFire->SetDeactivationTreshold(b.fDeactivationTreshold);
    m_poBackFire->SetTimeTreshold(b.fTimeTreshold);
    m_poBackFire->SetMaxTimeValueAccumulator(b.fMaxTimeValue);
    m_poBackFire->SetFadeTime(b.fFadeTime);
    m_poBackFire->SetSampleIndex(b.iSampleIndex);
  }
  m_iRpm = m_oScript.uiMinRpm;
  // Keys missing from a structure keep the previous structure's values;
  // the first one starts from zeros.
  SKD_WaveFormScript running;
  const int32_t forms = std::max(m_oScript.uiWaveForms, 0);
  if (forms > kMaxWaveForms)
    RaceAudio::Report("VOS_CarEngineSound::ReadScript", "%d wave forms, %d kept", forms, kMaxWaveForms);
  for (int32_t i = 0; i < forms; ++i) {
    rw.Read(ch, &running, SKD_WaveFormScript::EngineDesc(), false);
    if (i >= kMaxWaveForms) continue;  // read past, so the transmission structures stay in step
    if (!m_apoWaveForms[i]) {
      char name[32];
      std::snprintf(name, sizeof name, "WaveForm%d", i);
      m_apoWaveForms[i] = new CKD_WaveForm(name);
    }
    // The running structure is overwritten by the next read, so each wave form keeps its own copy.
    // SetupSounds needs it for the sample index, SetAttenuationMode for the usage and Clone for
    // both.
    m_aWaveScripts[i] = running;
    running.ApplyTo(*m_apoWaveForms[i]);
  }
  // From here on the count is the number of wave forms kept, so later loops over it stay inside
  // the arrays.
  m_oScript.uiWaveForms = std::min(forms, kMaxWaveForms);
  if (m_oScript.iTransmissionWaveforms > 0) {
    // A new read builds the transmission afresh, so its wave forms are not added to those of an
    // earlier script.
    delete m_poTransmission;
    m_poTransmission = new VOS_TransmissionSound(this);
    m_poTransmission->SetActive(m_oScript.bTransmissionActive != 0);
    m_poTransmission->SetOscillatorActive(m_oScript.bOscillatorActive != 0);
    m_poTransmission->SetOscillatorPeriod(m_oScript.iOscillatorPeriod);
    m_poTransmission->SetNegativeTorqueWeight(m_oScript.fNegTorqueWeight);
    m_poTransmission->SetOscillatorAmplitude(m_oScript.fOscillatorAmplitude);
    m_poTransmission->SetRpmDivisor(m_oScript.iEngineRPMDivisor);
    m_iTransmissionForms = 0;
    for (int32_t i = 0; i < m_oScript.iTransmissionWaveforms; ++i) {
      rw.Read(ch, &running, SKD_WaveFormScript::EngineDesc(), false);
      char name[32];
      std::snprintf(name, sizeof name, "WaveForm%d", i);
      auto* form = new CKD_WaveForm(name);
      running.ApplyTo(*form);
      if (!m_poTransmission->AddWaveForm(form)) {
        // A fourth wave form: the transmission keeps none.
        RaceAudio::Report("VOS_CarEngineSound::ReadScript", "too many transmission wave forms");
        delete form;
        m_poTransmission->FreeWaveForms();
        m_iTransmissionForms = 0;
        continue;
      }
      form->Enable(m_oScript.bTransmissionActive != 0);
      m_aTransmissionScripts[m_iTransmissionForms++] = running;
    }
  }
  rw.Close(ch);
  bool ok = true;
  // The instances are made once; reading a script again changes the settings but not the sounds.
  if (!m_bSoundsSetUp) {
    ok = SetupSounds(m_oScript.szFileName, showMissing);
    if (ok && !EngineIsNoLibrary(m_oScript.szCarKitFileName))
      ok = SetupCarKitSounds(m_oScript.szCarKitFileName, showMissing);
  }
  if (!ok) return false;
  // This waits until the setup has attached the sounds. A sample index of -1 marks a wave form
  // without a sample, which is skipped.
  for (int i = 0; i < m_oScript.uiWaveForms; ++i)
    if (m_apoWaveForms[i] && m_aWaveScripts[i].iWaveFormSampleIndex != -1)
      RaceAudio::FinishFrequencies(*m_apoWaveForms[i]);
  for (int i = 0; i < m_iTransmissionForms; ++i)
    if (m_aTransmissionScripts[i].iWaveFormSampleIndex != -1)
      if (CKD_WaveForm* w = m_poTransmission->GetWaveForm(i)) RaceAudio::FinishFrequencies(*w);
  return true;
}

// Takes over the sound and returns its slot, or -1 for a null sound or a full array. A sound that
// finds no room is released here, so callers never have to clean up.
int32_t VOS_CarEngineSound::AppendSound(CKD_Sound* sound) {
  if (!sound) return -1;
  if (m_iSounds >= kMaxSounds) {
    RaceAudio::Report("VOS_CarEngineSound", "more than %d sounds, the rest ignored", kMaxSounds);
    sound->Release();
    return -1;
  }
  m_apoSounds[m_iSounds] = sound;
  // Every sound starts as looping, which suits the wave forms; PlaceAndPlay and PlayExhaustPop
  // switch it off for the one-shots.
  sound->SetLooping(true);
  if (CKD_Sound3D* s3 = CKD_Sound3D::From(sound)) {
    s3->SetMaxDist(m_oScript.fMaxDist);
    s3->SetMinDist(m_oScript.fMinDist);
  } else {
    RaceAudio::Report("VOS_CarEngineSound", "Warning, not 3D sound in engine: %s", sound->GetName());
  }
  // The old count is returned and then raised, so the first sound gets slot 0 and the count
  // becomes 1.
  return m_iSounds++;
}

bool VOS_CarEngineSound::SetupSounds(const char* libraryName, bool showMissing) {
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  if (CKD_AudioManager::IsNoAudio() || !audio) return false;
  // This compares addresses, not texts: ReadScript passes this very buffer, and copying it onto
  // itself is avoided.
  if (libraryName != m_oScript.szFileName) RaceAudio::CopyField(m_oScript.szFileName, 128, libraryName);
  if (!m_poLibrary) {
    if (EngineIsNoLibrary(m_oScript.szFileName)) return false;
    m_poLibrary = audio->CreateSoundLib(m_oScript.szFileName, showMissing, false);
    if (!m_poLibrary) return false;
  }
  if (m_bSoundsSetUp) return true;
  // Set only after the library has loaded, so a failed load can be tried again. A sample missing
  // from the library doesn't undo it.
  m_bSoundsSetUp = true;
  auto instance = [&](int32_t index) -> CKD_Sound* {
    // A missing template gives null, which AppendSound answers with -1, and the wave form simply
    // stays without a sound.
    CKD_SoundTemplate* t = m_poLibrary->GetSoundTemplate(index);
    return t ? t->GetSoundInstance() : nullptr;
  };
  for (int i = 0; i < kMaxWaveForms; ++i) {
    if (!m_apoWaveForms[i] || m_aWaveScripts[i].iWaveFormSampleIndex == -1) continue;
    const int32_t slot = AppendSound(instance(m_aWaveScripts[i].iWaveFormSampleIndex));
    if (slot >= 0) m_apoWaveForms[i]->AttachSound(m_apoSounds[slot], false);
  }
  for (int i = 0; i < m_iTransmissionForms; ++i) {
    CKD_WaveForm* w = m_poTransmission ? m_poTransmission->GetWaveForm(i) : nullptr;
    if (!w || m_aTransmissionScripts[i].iWaveFormSampleIndex == -1) continue;
    const int32_t slot = AppendSound(instance(m_aTransmissionScripts[i].iWaveFormSampleIndex));
    if (slot >= 0) w->AttachSound(m_apoSounds[slot], false);
  }
  return true;
}

bool VOS_CarEngineSound::SetupCarKitSounds(const char* libraryName, bool showMissing) {
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  if (CKD_AudioManager::IsNoAudio() || !audio) return false;
  if (libraryName != m_oScript.szCarKitFileName) RaceAudio::CopyField(m_oScript.szCarKitFileName, 128, libraryName);
  if (m_bCarKitLoaded) return true;
  if (!m_poCarKit) {
    if (EngineIsNoLibrary(m_oScript.szCarKitFileName)) return false;
    m_poCarKit = audio->CreateSoundLib(m_oScript.szCarKitFileName, showMissing, false);
    if (!m_poCarKit) return false;
  }
  // Car kit sounds follow the wave form sounds in the same array. With five sounds already in
  // slots 0 to 4, the kit begins at slot 5.
  m_iFirstCarKit = m_iSounds;
  for (int32_t i = 0; i < m_poCarKit->GetTemplateCount(); ++i) {
    CKD_SoundTemplate* t = m_poCarKit->GetSoundTemplate(i);
    if (!t || m_iSounds >= kMaxSounds) {
      if (t) RaceAudio::Report("VOS_CarEngineSound::SetupCarKitSounds", "more than %d sounds", kMaxSounds);
      break;
    }
    AppendSound(t->GetSoundInstance());
  }
  static const char* const kShiftNames[4] = {"GearUp", "GearDown", "GearUpHiLoad", "GearDownHiLoad"};
  // The names decide what a kit sound is for; slots without a sound or a name are passed over.
  for (int i = m_iFirstCarKit; i < kMaxSounds; ++i) {
    CKD_Sound* s = m_apoSounds[i];
    const char* name = s ? s->GetName() : nullptr;
    if (!name) continue;
    if (EngineHasExhaustPrefix(name)) {
      if (m_iExhaustCount < kMaxExhausts)
        m_aiExhaust[m_iExhaustCount++] = i;
      else
        RaceAudio::Report("VOS_CarEngineSound::SetupCarKitSounds", "more than %d exhaust sounds", kMaxExhausts);
    }
    // The first sound with a given name wins, because an entry is filled only while it is
    // negative. SetGear relies on the order of the names: up, down, then the same two for high
    // load.
    for (int k = 0; k < 4; ++k)
      if (m_aiShift[k] < 0 && SoundLib::SameName(name, kShiftNames[k])) m_aiShift[k] = i;
  }
  m_bCarKitLoaded = true;
  if (m_poBackFire && m_iFirstCarKit >= 0) {
    // The backfire's sample index counts from the start of the kit: index 2 with a first slot of 5
    // means slot 7. The check keeps a negative or too large index from reaching outside the kit or
    // the array.
    const int32_t slot = m_iFirstCarKit + m_poBackFire->GetSampleIndex();
    if (slot >= m_iFirstCarKit && slot < kMaxSounds) m_poBackFire->SetSound(m_apoSounds[slot]);
  }
  return true;
}

// Builds an independent engine with its own wave forms, libraries and sound instances. The caller
// owns the result, which is null if the sounds can't be set up.
VOS_CarEngineSound* VOS_CarEngineSound::Clone() const {
  auto* e = new VOS_CarEngineSound("Cloned Engine");
  e->m_oScript = m_oScript;
  e->m_oBackFireScript = m_oBackFireScript;
  RaceAudio::CopyField(e->m_szScriptName, sizeof e->m_szScriptName, m_szScriptName);
  e->m_iPhysMinRpm = m_iPhysMinRpm;
  e->m_iPhysMaxRpm = m_iPhysMaxRpm;
  auto copyForm = [](const CKD_WaveForm& from, const SKD_WaveFormScript& script, CKD_WaveForm& to) {
    // The script values go in first and the live ones after them. The weights and curves may have
    // changed since loading, through SetAttenuationMode or FinishFrequencies, and the reverse
    // order could put the old ones back.
    script.ApplyTo(to);
    to.Enable(from.IsEnabled());
    to.SetGainGlobalWeight(from.GetGainGlobalWeight());
    float xy[14];
    from.GetFreqCurve(xy);
    to.SetFreqCurve(xy);
    from.GetGainCurve(xy);
    to.SetGainCurve(xy);
  };
  for (int i = 0; i < kMaxWaveForms; ++i) {
    e->m_aWaveScripts[i] = m_aWaveScripts[i];
    if (!m_apoWaveForms[i]) continue;
    e->m_apoWaveForms[i] = new CKD_WaveForm("Cloned WF");
    copyForm(*m_apoWaveForms[i], m_aWaveScripts[i], *e->m_apoWaveForms[i]);
  }
  if (m_poTransmission) {
    // The new transmission is tied to the clone, not to this engine, so that it follows the
    // clone's values.
    e->m_poTransmission = new VOS_TransmissionSound(e);
    e->m_poTransmission->SetActive(m_poTransmission->IsActive());
    e->m_poTransmission->SetOscillatorActive(m_poTransmission->IsOscillatorActive());
    e->m_poTransmission->SetOscillatorPeriod(m_poTransmission->GetOscillatorPeriod());
    e->m_poTransmission->SetNegativeTorqueWeight(m_poTransmission->GetNegativeTorqueWeight());
    e->m_poTransmission->SetOscillatorAmplitude(m_poTransmission->GetOscillatorAmplitude());
    e->m_poTransmission->SetRpmDivisor(m_poTransmission->GetRpmDivisor());
    for (int i = 0; i < m_iTransmissionForms; ++i) {
      const CKD_WaveForm* from = m_poTransmission->GetWaveForm(i);
      if (!from) continue;
      char name[32];
      std::snprintf(name, sizeof name, "WaveForm%d", i);
      auto* form = new CKD_WaveForm(name);
      copyForm(*from, m_aTransmissionScripts[i], *form);
      const bool enabled = from->IsEnabled();
      e->m_poTransmission->AddWaveForm(form);
      // The state is applied after the form has been added, in the same order as in ReadScript.
      form->Enable(enabled);
      e->m_aTransmissionScripts[e->m_iTransmissionForms++] = m_aTransmissionScripts[i];
    }
  }
  if (m_poBackFire) e->m_poBackFire = m_poBackFire->Clone();
  // Runs only now because it attaches sounds to the wave forms and the backfire created above;
  // called earlier, it would find none.
  bool ok = e->SetupSounds(m_oScript.szFileName, false);
  if (ok && !EngineIsNoLibrary(m_oScript.szCarKitFileName)) ok = e->SetupCarKitSounds(m_oScript.szCarKitFileName, false);
  if (!ok) {
    delete e;
    return nullptr;
  }
  // The running state is copied once the setup has succeeded, so the clone carries on from the
  // same rpm, view and loudness.
  e->m_iRpm = m_iRpm;
  e->m_iView = m_iView;
  e->m_fMaxTorque = m_fMaxTorque;
  e->m_fMinTorque = m_fMinTorque;
  e->m_fEngineAttenuation = m_fEngineAttenuation;
  e->m_fExhaustAttenuation = m_fExhaustAttenuation;
  e->m_fTransmissionAttenuation = m_fTransmissionAttenuation;
  e->m_fRange = m_fRange;
  return e;
}

// An engine without an owner counts as the player's and the listener's, but its view doesn't count
// as applied, so Process chooses its distances.
bool VOS_CarEngineSound::IsPlayerOwner() const { return !m_poOwner || m_poOwner->IsPlayer(); }
bool VOS_CarEngineSound::IsListenerOwner() const { return !m_poOwner || m_poOwner->IsListener(); }
bool VOS_CarEngineSound::OwnerViewApplied() const { return m_poOwner && m_poOwner->IsViewApplied(); }

// Maps the physical rpm range onto the range of the samples. With physical limits 1000 to 9000 and
// sound limits 2000 to 6000, 5000 becomes 4000. For an engine that isn't the listener's, the 5 %
// cut makes it 4750 first, which becomes 3875.
void VOS_CarEngineSound::SetRpm(int32_t value) {
  float rpm = static_cast<float>(value);
  if (!IsListenerOwner()) rpm *= 0.95f;
  // Over-revving is capped: with a physical maximum of 9000 and fOverRevPercent at 0.05, nothing
  // above 9450 gets through. There is no lower limit here; Process raises a low result to
  // uiMinRpm.
  rpm = std::min(rpm, static_cast<float>(m_iPhysMaxRpm) * (1.0f + m_oScript.fOverRevPercent));
  const int32_t span = m_iPhysMaxRpm - m_iPhysMinRpm;
  // Equal physical limits would divide by zero: the lowest sound rpm then.
  if (span == 0) {
    m_iRpm = m_oScript.uiMinRpm;
    return;
  }
  m_iRpm = static_cast<int32_t>((rpm - static_cast<float>(m_iPhysMinRpm)) / static_cast<float>(span) *
                                    static_cast<float>(m_oScript.uiMaxRpm - m_oScript.uiMinRpm) +
                                static_cast<float>(m_oScript.uiMinRpm));
}

void VOS_CarEngineSound::SetTorque(float x) {
  // The backfire needs the raw torque, sign included, so it is stored before the smoothing below;
  // in gear 0 it is zero.
  m_fTorqueInGear = m_iGear != 0 ? x : 0.0f;
  if (x <= 0.0f)
    x = 0.0f;
  else if (static_cast<float>(m_iRpm) < 0.9f * static_cast<float>(m_oScript.uiMaxRpm))
    x = 0.3f * m_fTorque + 0.7f * x;
  m_fTorque = std::min(std::max(x, m_fMinTorque), m_fMaxTorque);
}

void VOS_CarEngineSound::PlaceAndPlay(int32_t slot) {
  CKD_Sound* s = GetSound(slot);
  if (!s) return;
  s->SetPriority(0.5f);
  // AppendSound left the sound looping, so without this a gear shift would repeat endlessly.
  s->SetLooping(false);
  s->SetGain(m_fMasterAttenuation * m_fEngineAttenuation, true);
  s->Play();
  if (CKD_Sound3D* s3 = CKD_Sound3D::From(s)) s3->SetPos(m_vPosition.x, m_vPosition.y, m_vPosition.z);
  s->Update(0, false);
  m_iLastShift = slot;
}

// Plays a shift sound only on a change into a gear above 0. Going from 2 to 3 is a shift up and
// from 3 to 2 a shift down, while going to 0 or keeping the gear is silent. The gear is stored in
// each case, so the next call compares with the right one.
void VOS_CarEngineSound::SetGear(int32_t g, bool isPlayer) {
  int which = -1;
  if (g > m_iPreviousGear && g > 0) which = 0;
  if (g < m_iPreviousGear && g > 0) which = 1;
  m_iPreviousGear = m_iGear = g;
  if (which < 0) return;
  const int32_t span = m_oScript.uiMaxRpm - m_oScript.uiMinRpm;
  const float load = span != 0 ? static_cast<float>(m_iRpm - m_oScript.uiMinRpm) / static_cast<float>(span) : 0.0f;
  // Adding 2 moves from the normal pair to the high load pair. With a sound range of 2000 to 6000,
  // 3000 rpm gives 0.25 and the normal sound, and 4000 rpm gives 0.5 and the high load one.
  const int32_t slot = m_aiShift[load >= 0.3f ? which + 2 : which];
  CKD_Sound* s = GetSound(slot);
  if (!s) return;
  // A 3D shift sound may play for any vehicle. A 2D one has no place in the world, so it is kept
  // for the player and for views other than 5.
  if (s->GetType() != KD_SOUNDOBJ_SOUND3D && !(s->GetType() == KD_SOUNDOBJ_SOUND2D && m_iView != 5 && isPlayer))
    return;
  PlaceAndPlay(slot);
}

// Moves the wave form sounds at once, without waiting for Process. The stored position also places
// the next shift sound or exhaust pop.
void VOS_CarEngineSound::SetPosVel(const ORV::GVector3& position, const ORV::GVector3& velocity) {
  m_vPosition = position;
  m_vVelocity = velocity;
  for (int i = 0; i < kMaxWaveForms; ++i)
    if (m_apoWaveForms[i])
      if (CKD_Sound3D* s3 = CKD_Sound3D::From(m_apoWaveForms[i]->GetSound())) {
        s3->SetPos(position.x, position.y, position.z);
        s3->SetVel(velocity.x, velocity.y, velocity.z);
      }
}

void VOS_CarEngineSound::PlayExhaustPop() {
  if (m_iExhaustCount <= 0) return;
  const float r = Ran0(m_iRandomState);
  // Rounds to the nearest entry, so the first and last come up half as often as those between.
  // With three sounds, r below 0.25 gives 0, up to 0.75 gives 1 and above that 2. The clamp on the
  // next line keeps the index inside the list.
  const int pick = static_cast<int>(r * static_cast<float>(m_iExhaustCount - 1) + 0.5f);
  const int32_t slot = m_aiExhaust[std::min(std::max(pick, 0), m_iExhaustCount - 1)];
  CKD_Sound* s = GetSound(slot);
  if (!s) return;
  CKD_Sound3D* s3 = CKD_Sound3D::From(s);
  if (s3) {
    s3->SetMaxDist(100.0f);
    s3->SetMinDist(20.0f);
  }
  s->SetLooping(false);
  s->SetGain(m_fMasterAttenuation * m_fEngineAttenuation, true);
  // A pop that is still sounding isn't started again; it only takes the new gain and position.
  if (!s->IsPlaying()) {
    s->Update(0, false);
    s->Play();
  }
  if (s3) s3->SetPos(m_vPosition.x, m_vPosition.y, m_vPosition.z);
  s->Update(0, false);
}

void VOS_CarEngineSound::Process(const ORV::GVector3& position, const ORV::GVector3& velocity, uint32_t dtMs,
                                 bool force) {
  m_vPosition = position;
  m_vVelocity = velocity;
  m_bWasAudible = m_bAudible;
  // The player's engine, or one without an owner, is audible at any distance; the range test is
  // for the others.
  if (!m_poOwner || m_poOwner->IsPlayer()) {
    m_bAudible = true;
    m_bNeedsSilencing = false;
  } else {
    const ORV::ISoundListener* listener =
        CKD_AudioManager::GetInstance() ? CKD_AudioManager::GetInstance()->GetListener() : nullptr;
    // Squared lengths are compared, which saves a square root: a range of 100 is tested against
    // 10000. Without a listener the distance counts as 0, so the engine stays audible.
    const float d2 = listener ? (listener->GetPosition() - position).Length2() : 0.0f;
    if (d2 > m_fRange * m_fRange && !force) {
      // Asked for only on the step from audible to inaudible, so the wave forms are switched off
      // once and not in every frame out of range.
      if (m_bAudible) m_bNeedsSilencing = true;
      m_bAudible = false;
    } else {
      m_bAudible = true;
    }
  }
  if (!m_bAudible && !force) {
    if (m_bNeedsSilencing) {
      for (CKD_WaveForm* w : m_apoWaveForms)
        if (w) w->Enable(false);
      m_bNeedsSilencing = false;
    }
    return;
  }
  m_bNeedsSilencing = false;
  if (!m_bActive && !force) return;
  // SetRpm can give less than the lowest sound rpm when the engine turns below its physical
  // minimum; the wave forms don't get such a value.
  m_iRpm = std::max(m_iRpm, m_oScript.uiMinRpm);
  // Torque as a share of the maximum, held between 0 and 1. It is 0 while no positive maximum is
  // set, which also avoids dividing by zero.
  const float load = m_fMaxTorque > 0.0f ? std::min(std::max(m_fTorque, 0.0f) / m_fMaxTorque, 1.0f) : 0.0f;
  const float rpm = static_cast<float>(m_iRpm);
  for (CKD_WaveForm* w : m_apoWaveForms) {
    if (!w) continue;
    // Needed in each frame, because leaving the range or a pause may have disabled the wave form,
    // and this is what brings it back.
    w->Enable(true);
    w->SetGainWeightInput(load);
    w->SetGainLimiter(m_fMasterAttenuation);
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(w->GetSound())) {
      s3->SetPos(position.x, position.y, position.z);
      s3->SetVel(velocity.x, velocity.y, velocity.z);
    }
    w->SetGainInput(rpm);
    w->SetFreqInput(rpm);
    w->SetFreqWeightInput(load);
    // Comes last, after all the inputs and the position of this frame have been set.
    w->Update(dtMs);
  }
  // The exhaust pops and gear shifts follow the source and the loudness
  // balancing (the backfire sets its own gain).
  for (int i = m_iFirstCarKit; i >= 0 && i < m_iSounds; ++i) {
    CKD_Sound* s = m_apoSounds[i];
    if (!s || !s->IsPlaying() || !IsOneShotSlot(i)) continue;
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(s)) s3->SetPos(position.x, position.y, position.z);
    s->SetGain(m_fMasterAttenuation * m_fEngineAttenuation, true);
  }
  if (!OwnerViewApplied()) {
    const bool player = IsPlayerOwner();
    // Views 5 and 6 use the TV distances for everyone; view 0 does so only for vehicles that
    // aren't the player's.
    const bool tv = player ? (m_iView == 5 || m_iView == 6) : (m_iView == 0 || m_iView == 5 || m_iView == 6);
    if (tv)
      ApplyDistances(m_oScript.fMinDistTV, m_oScript.fMaxDistTV);
    else if (player)
      ApplyDistances(m_oScript.fMinDist, m_oScript.fMaxDist);
    else
      ApplyDistances(m_oScript.fMinDistAI, m_oScript.fMaxDistAI);
  }
  if (m_poTransmission) {
    // Only the player's engine has a sounding transmission; for any other it is switched off in
    // each frame.
    if (IsPlayerOwner()) {
      if (m_poOwner) m_fSpeedKmh = m_poOwner->GetSpeedKmh();
      m_poTransmission->Update(dtMs);
    } else {
      m_poTransmission->SetActive(false);
    }
  }
  // The backfire works in seconds, so 20 ms is passed as 0.02. It gets the raw torque in gear, not
  // the smoothed value that drives the load.
  if (m_poBackFire) m_poBackFire->Process(m_fTorqueInGear, static_cast<float>(dtMs) / 1000.0f, position, velocity);
  for (int i = m_iFirstCarKit; i >= 0 && i < m_iSounds; ++i)
    if (m_apoSounds[i] && IsOneShotSlot(i)) m_apoSounds[i]->Update(dtMs, false);
}

// True for slots in the exhaust list or the shift table. Other kit sounds, such as a backfire
// sample that is in neither, are left out of the gain and update loops in Process.
bool VOS_CarEngineSound::IsOneShotSlot(int32_t slot) const {
  for (int i = 0; i < m_iExhaustCount; ++i)
    if (m_aiExhaust[i] == slot) return true;
  for (int32_t shift : m_aiShift)
    if (shift == slot) return true;
  return false;
}

void VOS_CarEngineSound::ApplyDistances(float minDist, float maxDist) {
  for (int i = 0; i < m_iSounds; ++i)
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(m_apoSounds[i])) {
      s3->SetMaxDist(maxDist);
      s3->SetMinDist(minDist);
    }
}

void VOS_CarEngineSound::SetDistances(bool tv) {
  float minDist, maxDist;
  if (tv) {
    minDist = m_oScript.fMinDistTV;
    maxDist = m_oScript.fMaxDistTV;
  } else if (!IsPlayerOwner()) {
    minDist = m_oScript.fMinDistAI;
    maxDist = m_oScript.fMaxDistAI;
  } else {
    minDist = m_oScript.fMinDist;
    maxDist = m_oScript.fMaxDist;
  }
  ApplyDistances(minDist, maxDist);
  // The larger distance becomes the range beyond which Process lets the engine fall silent.
  // Process itself changes only the distances of the sounds, so the range stays as set here.
  m_fRange = std::max(minDist, maxDist);
}

void VOS_CarEngineSound::SetMaxTorque(float v) {
  // A negative value is reported but still stored; Process then treats the load as 0.
  if (v < 0.0f) RaceAudio::Report("VOS_CarEngineSound::SetMaxTorque", "max torque should be >0!");
  m_fMaxTorque = v;
}

void VOS_CarEngineSound::SetMinTorque(float v) {
  // The minimum is the lower clamp in SetTorque, where a positive value would keep the torque from
  // ever reaching zero.
  if (v > 0.0f) RaceAudio::Report("VOS_CarEngineSound::SetMinTorque", "min torque should be <0!");
  m_fMinTorque = v;
}

void VOS_CarEngineSound::SetView(int32_t view) {
  // Unlike the torque setters, this one refuses a bad value and keeps the old view.
  if (view < 0 || view > 7) {
    RaceAudio::Report("VOS_CarEngineSound::SetView", "INVALID VIEW!");
    return;
  }
  m_iView = view;
}

void VOS_CarEngineSound::SetAttenuationMode(float engine, float exhaust, float transmission) {
  if (engine < 0.0f || engine > 1.0f) RaceAudio::Report("VOS_CarEngineSound", "invalid mode Engine");
  if (exhaust < 0.0f || exhaust > 1.0f) RaceAudio::Report("VOS_CarEngineSound", "invalid mode Exhaust");
  if (transmission < 0.0f || transmission > 1.0f) RaceAudio::Report("VOS_CarEngineSound", "invalid mode Transmission");
  // Repeated calls with the same values end here, so the wave forms are touched only on a real
  // change.
  if (engine == m_fEngineAttenuation && exhaust == m_fExhaustAttenuation && transmission == m_fTransmissionAttenuation)
    return;
  m_fEngineAttenuation = engine;
  m_fExhaustAttenuation = exhaust;
  m_fTransmissionAttenuation = transmission;
  if (m_poBackFire) m_poBackFire->SetViewAttenuator(exhaust);
  if (m_poTransmission) m_poTransmission->SetAttenuation(transmission);
  for (int i = 0; i < kMaxWaveForms; ++i) {
    if (!m_apoWaveForms[i]) continue;
    // The usage from the script tells which loudness a wave form follows: 0 the engine's, 1 the
    // exhaust's. Any other usage is reported and keeps its old weight.
    switch (m_aWaveScripts[i].iUsage) {
      case 0:
        m_apoWaveForms[i]->SetGainGlobalWeight(engine);
        break;
      case 1:
        m_apoWaveForms[i]->SetGainGlobalWeight(exhaust);
        break;
      default:
        RaceAudio::Report("VOS_CarEngineSound::SetAttenuationMode", "unknown mode");
        break;
    }
  }
}

void VOS_CarEngineSound::SetActive(bool active) {
  m_bActive = active;
  for (CKD_WaveForm* w : m_apoWaveForms)
    if (w) w->Enable(active);
  // The sounds are stopped when switching on as well as off, so an engine that becomes active
  // doesn't carry on with old playback.
  for (int i = 0; i < m_iSounds; ++i)
    if (m_apoSounds[i]) {
      m_apoSounds[i]->Stop();
      m_apoSounds[i]->Update(0, false);
    }
}

void VOS_CarEngineSound::SetPaused(bool paused) {
  // Resuming doesn't enable the wave forms; the next Process that gets through its audible and
  // active tests does.
  if (!paused) {
    m_bPaused = false;
    if (m_poBackFire) m_poBackFire->SetEnabled(true);
    return;
  }
  // Marked inaudible with no silencing left to do, because the wave forms are switched off right
  // here. Only the first of several pause calls does that work.
  m_bAudible = false;
  m_bNeedsSilencing = false;
  if (!m_bPaused) {
    for (CKD_WaveForm* w : m_apoWaveForms)
      if (w) w->Enable(false);
    if (m_poBackFire) {
      m_poBackFire->Reset();
      m_poBackFire->SetEnabled(false);
    }
  }
  m_bPaused = true;
}

void VOS_CarEngineSound::SetSoundsPriority(float priority) {
  for (int i = 0; i < m_iSounds; ++i)
    if (m_apoSounds[i]) m_apoSounds[i]->SetPriority(priority);
}

CKD_WaveForm* VOS_CarEngineSound::GetWaveForm(int index) const {
  return index >= 0 && index < kMaxWaveForms ? m_apoWaveForms[index] : nullptr;
}
