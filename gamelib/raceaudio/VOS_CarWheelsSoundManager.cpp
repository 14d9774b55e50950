/*
 * Reads a wheel script, builds wave forms and sounds for two wheels and drives them from the
 * vehicle's motion. ReadScript fills the tables and calls SetupSounds, which attaches library
 * samples; Clone copies the tables and then runs SetupSounds itself. SetWheelStatus should come
 * before Process in a frame, as Process works from the stored status. Process culls by distance,
 * then takes a detailed path for the player or a merged one for other vehicles. Both paths go
 * through RunTable and RunForm and end in GravelTail, which fades the gravel sample once the wheel
 * has left it.
 */
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/runtime/SoundListener.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/CKD_WaveForm.h"
#include "libs/sound/SoundReport.h"

namespace {

// Cuts the name to the prefix's length and compares the two, so "WetTarmacRoll2" starts with
// "WetTarmacRoll". The buffer holds 31 characters, so a longer prefix cannot match.
bool WheelNameStarts(const char* name, const char* prefix) {
  char head[32] = {};
  const size_t n = std::strlen(prefix);
  for (size_t i = 0; i < n && i + 1 < sizeof head && name[i]; ++i) head[i] = name[i];
  return SoundLib::SameName(head, prefix);
}

}  // namespace

SKD_WheelScript::SKD_WheelScript() { std::snprintf(szFileName, sizeof szFileName, "InvalidName!"); }

const SStructDesc* SKD_WheelScript::Desc() {
  using W = SKD_WheelScript;
  static const SStructField fields[] = {
      MakeStructField("szFileName", SFT_TEXT, offsetof(W, szFileName)),
      MakeStructField("iTerrains", SFT_INT, offsetof(W, iTerrains)),
      MakeStructField("iWaveforms", SFT_INT, offsetof(W, iWaveforms)),
      MakeStructField("fMinDist", SFT_FLOAT, offsetof(W, fMinDist)),
      MakeStructField("fMaxDist", SFT_FLOAT, offsetof(W, fMaxDist)),
      MakeStructField("fMinDistTV", SFT_FLOAT, offsetof(W, fMinDistTV)),
      MakeStructField("fMaxDistTV", SFT_FLOAT, offsetof(W, fMaxDistTV)),
      MakeStructField("iBumpIndex", SFT_INT, offsetof(W, iBumpIndex)),
      MakeStructField("fWetRollAttenuator", SFT_FLOAT, offsetof(W, fWetRollAttenuator)),
  };
  static const SStructDesc desc = {sizeof(W), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

VOS_CarWheelsSoundManager::VOS_CarWheelsSoundManager(const char* name) {
  RaceAudio::CopyField(m_szName, sizeof m_szName, name ? name : "Wheels");
  RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, "InvalidName!");
  for (VOS_CarWheelsSound*& w : m_apoWheels) w = new VOS_CarWheelsSound();
}

// The wheels release their sound instances before the library those instances came from is given
// back.
VOS_CarWheelsSoundManager::~VOS_CarWheelsSoundManager() {
  for (VOS_CarWheelsSound*& w : m_apoWheels) {
    delete w;
    w = nullptr;
  }
  if (m_poLibrary)
    if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->DestroySoundLib(m_poLibrary);
}

bool VOS_CarWheelsSoundManager::ReadScript(const char* script, bool showMissing) {
  if (script && script[0]) RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, script);
  CRWStruct rw;
  const int ch = rw.Open(m_szScriptName, showMissing);
  if (ch < 0) return false;
  rw.Read(ch, &m_oScript, SKD_WheelScript::Desc(), false);
  const int32_t entries = std::max(m_oScript.iTerrains, 0);
  const int32_t forms = std::max(m_oScript.iWaveforms, 0);
  if (entries > kTerrains || forms > kForms)
    RaceAudio::Report("VOS_CarWheelsSoundManager::ReadScript", "%d terrains x %d wave forms: the excess is ignored",
                      entries, forms);
  // One object serves every read, so a field that a read leaves untouched keeps the value of the
  // form before it.
  SKD_WaveFormScript running;
  for (int32_t i = 0; i < entries; ++i) {
    const int32_t terrain = rw.ReadInt(ch);
    for (int32_t j = 0; j < forms; ++j) {
      // Read before the limit checks: excess forms must still be consumed, or the next terrain
      // number would be read from the wrong place in the script.
      rw.Read(ch, &running, SKD_WaveFormScript::WheelDesc(), false);
      if (i >= kTerrains || j >= kForms) continue;
      if (!EntryHasForms(i)) {
        RaceAudio::Report("VOS_CarWheelsSoundManager::ReadScript", "terrain entry %d takes no wave forms", i);
        continue;
      }
      // Priority belongs to the entry, not the form: the last form stored wins, so forms with
      // priorities 1 and then 3 leave 3.
      m_afPriority[i] = running.fPriority;
      m_aScripts[i][j] = running;
      for (VOS_CarWheelsSound* wheel : m_apoWheels) {
        if (!wheel->GetForm(i, j)) {
          char name[32];
          std::snprintf(name, sizeof name, "WaveForm%d", j);
          wheel->SetForm(i, j, new CKD_WaveForm(name));
        }
        running.ApplyTo(*wheel->GetForm(i, j));
      }
    }
    if (i < kTerrains)
      for (VOS_CarWheelsSound* wheel : m_apoWheels) wheel->SetID(i, terrain);
  }
  // The clamp waits until the whole script is read. From here on the counts bound loops over fixed
  // tables, so they must not exceed the table sizes.
  m_oScript.iTerrains = std::min(entries, kTerrains);
  m_oScript.iWaveforms = std::min(forms, kForms);
  rw.Close(ch);
  const bool ok = m_bSoundsSetUp || SetupSounds(m_oScript.szFileName, showMissing);
  if (!ok) return false;
  // Runs after SetupSounds because only then do the forms have sounds attached; places without a
  // form or a sound are skipped.
  for (VOS_CarWheelsSound* wheel : m_apoWheels)
    for (int i = 0; i < m_oScript.iTerrains; ++i)
      for (int j = 0; j < kForms; ++j)
        if (CKD_WaveForm* w = wheel->GetForm(i, j); w && w->GetSound()) RaceAudio::FinishFrequencies(*w);
  return true;
}

// Returns true once the library is open, even if single samples are absent; those forms simply
// stay without a sound. False means no audio or no usable library.
bool VOS_CarWheelsSoundManager::SetupSounds(const char* libraryName, bool showMissing) {
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  if (CKD_AudioManager::IsNoAudio() || !audio) return false;
  // ReadScript passes this very field, so the pointer test avoids copying the buffer onto itself.
  if (libraryName != m_oScript.szFileName) RaceAudio::CopyField(m_oScript.szFileName, 128, libraryName);
  if (!m_poLibrary) {
    if (!m_oScript.szFileName[0] || SoundLib::SameName(m_oScript.szFileName, CKD_AudioManager::kNoLibraryName))
      return false;
    m_poLibrary = audio->CreateSoundLib(m_oScript.szFileName, showMissing, false);
    if (!m_poLibrary) return false;
  }
  // Setting up twice would add a second set of instances to the wheels, so later calls stop here.
  if (m_bSoundsSetUp) return true;
  m_bSoundsSetUp = true;
  const int entries = std::min(m_oScript.iTerrains, static_cast<int32_t>(kTerrains));
  for (int w = 0; w < 2; ++w) {
    VOS_CarWheelsSound& wheel = *m_apoWheels[w];
    if (m_oScript.iBumpIndex >= 0)
      if (CKD_SoundTemplate* t = m_poLibrary->GetSoundTemplate(m_oScript.iBumpIndex))
        wheel.SetLandingSound(t->GetSoundInstance());
    for (int i = 0; i < entries; ++i)
      for (int j = 0; j < kForms; ++j) {
        CKD_WaveForm* form = wheel.GetForm(i, j);
        const int32_t index = m_aScripts[i][j].iWaveFormSampleIndex;
        if (!form || index < 0) continue;
        CKD_SoundTemplate* t = m_poLibrary->GetSoundTemplate(index);
        CKD_Sound* s = t ? t->GetSoundInstance() : nullptr;
        if (!s) continue;
        if (s->GetType() != KD_SOUNDOBJ_SOUND3D) {
          RaceAudio::Report("VOS_CarWheelsSoundManager::SetupSounds", "not 3D Sound %s", s->GetName());
        } else if (w == 1 && s->GetName()) {
          // The rear wheel plays the library's "<name>2" variant when it has one.
          char rear[80];
          std::snprintf(rear, sizeof rear, "%s2", s->GetName());
          // The first instance is released only once the variant's instance exists, so a library
          // without the variant leaves the rear wheel on the ordinary sample.
          if (CKD_SoundTemplate* t2 = m_poLibrary->GetTemplateByName(rear))
            if (CKD_Sound* s2 = t2->GetSoundInstance()) {
              s->Release();
              s = s2;
            }
        }
        if (!SoundLib::SameName(s->GetName(), "Brakes")) form->SetGainWeightAdjuster(0.1f);
        s->SetLooping(true);
        if (CKD_Sound3D* s3 = CKD_Sound3D::From(s)) {
          s3->SetMaxDist(m_oScript.fMaxDist);
          s3->SetMinDist(m_oScript.fMinDist);
        }
        // On success the wheel holds the reference and the form only borrows the sound; on refusal
        // the reference is still ours and is released below.
        if (wheel.SetSound(s)) {
          form->AttachSound(s, false);
          // The kind is worked out once, after the attach because SampleOf reads the form's sound,
          // so that the per-frame code needs no name comparisons.
          m_aeSamples[w][i][j] = SampleOf(form);
        } else {
          s->Release();
        }
      }
  }
  return true;
}

// The copy gets its own wave forms and sound instances but does not read the script again. The
// caller owns the result; null means its sounds could not be set up.
VOS_CarWheelsSoundManager* VOS_CarWheelsSoundManager::Clone() const {
  auto* c = new VOS_CarWheelsSoundManager("Cloned Wheels");
  RaceAudio::CopyField(c->m_szScriptName, sizeof c->m_szScriptName, m_szScriptName);
  c->m_oScript = m_oScript;
  for (int i = 0; i < kTerrains; ++i) {
    c->m_afPriority[i] = m_afPriority[i];
    for (int j = 0; j < kForms; ++j) c->m_aScripts[i][j] = m_aScripts[i][j];
  }
  for (int w = 0; w < 2; ++w) {
    const VOS_CarWheelsSound& from = *m_apoWheels[w];
    VOS_CarWheelsSound& to = *c->m_apoWheels[w];
    to.m_iTerrain = from.m_iTerrain;
    to.m_fIntensity = from.m_fIntensity;
    to.m_vPosition = from.m_vPosition;
    to.m_fBrake = from.m_fBrake;
    for (int i = 0; i < kTerrains; ++i) {
      to.SetID(i, from.GetID(i));
      for (int j = 0; j < kForms; ++j) {
        const CKD_WaveForm* f = from.GetForm(i, j);
        if (!f) continue;
        auto* form = new CKD_WaveForm("Cloned WF");
        // The script values go in first, then the source's current frequency curve over them.
        // ReadScript's FinishFrequencies step is not run for a clone, so its outcome has to be
        // carried across here.
        m_aScripts[i][j].ApplyTo(*form);
        float xy[14];
        f->GetFreqCurve(xy);
        form->SetFreqCurve(xy);
        to.SetForm(i, j, form);
      }
    }
  }
  // The tables must be complete before this call, since SetupSounds attaches samples only to forms
  // that already exist.
  if (!c->SetupSounds(m_oScript.szFileName, false)) {
    delete c;
    return nullptr;
  }
  c->m_fWheelsAttenuation = m_fWheelsAttenuation;
  c->m_fBrakeAttenuation = m_fBrakeAttenuation;
  c->m_fRange = m_fRange;
  return c;
}

// Only a bad wheel number is refused. An odd terrain or intensity is reported but still stored; in
// this file the terrain is only compared with entry IDs, not used as an index.
void VOS_CarWheelsSoundManager::SetWheelStatus(int wheel, int32_t terrain, float intensity,
                                               const ORV::GVector3& position, float brake, float bump) {
  if (wheel < 0 || wheel > 1) {
    RaceAudio::Report("VOS_CarWheelsSoundManager::SetWheelStatus", "not so many wheels");
    return;
  }
  if (terrain < 0 || terrain >= kTerrains)
    RaceAudio::Report("VOS_CarWheelsSoundManager::SetWheelStatus", "not so many terrain conditions");
  if (intensity < 0.0f || intensity > 1.0f)
    RaceAudio::Report("VOS_CarWheelsSoundManager::SetWheelStatus", "intensity out of range");
  VOS_CarWheelsSound& w = *m_apoWheels[wheel];
  w.m_iTerrain = terrain;
  w.m_fIntensity = intensity;
  w.m_vPosition = position;
  w.m_fBrake = brake;
  w.m_fBump = bump;
}

// Terrain 16 also plays the entries with IDs 0, 17 and 18, so several entries can sound together.
// It does not work the other way: on terrain 0 an entry with ID 16 is not current.
bool VOS_CarWheelsSoundManager::IsCurrent(int entry, int32_t terrain, const VOS_CarWheelsSound& table) const {
  const int32_t id = table.GetID(entry);
  if (id == terrain) return true;
  return terrain == 16 && (id == 0 || id == 17 || id == 18);
}

VOS_CarWheelsSoundManager::ESample VOS_CarWheelsSoundManager::SampleOf(const CKD_WaveForm* form) const {
  const CKD_Sound* s = form ? form->GetSound() : nullptr;
  const char* name = s ? s->GetName() : nullptr;
  if (!name) return SAMPLE_OTHER;
  if (SoundLib::SameName(name, "Gravel") || SoundLib::SameName(name, "Gravel2")) return SAMPLE_GRAVEL;
  if (SoundLib::SameName(name, "Brakes") || SoundLib::SameName(name, "Brakes2")) return SAMPLE_BRAKES;
  if (WheelNameStarts(name, "WetTarmacRoll")) return SAMPLE_WET;
  return SAMPLE_OTHER;
}

// Sets gain, inputs and source of one current form, then updates it. The settings come before
// Update so that they count in the same frame.
void VOS_CarWheelsSoundManager::RunForm(CKD_WaveForm& form, ESample kind, const WheelStatus& wheel,
                                        const ORV::GVector3& source, uint32_t dtMs) {
  form.Enable(true);
  if (kind == SAMPLE_BRAKES)
    form.SetGainGlobalWeight(m_fWheelsAttenuation * m_fBrakeAttenuation);
  else if (kind == SAMPLE_WET)
    form.SetGainGlobalWeight(m_fWheelsAttenuation * (wheel.terrain == 16 ? m_oScript.fWetRollAttenuator : 1.0f));
  else
    form.SetGainGlobalWeight(m_fWheelsAttenuation);
  form.SetGainLimiter(m_fMasterAttenuation);
  // km/h becomes m/s and is scaled so that 50 m/s, or 180 km/h, gives 1. At 90 km/h s is 0.5, and
  // higher speeds stay at 1.
  const float s = std::min(m_fSpeedKmh / 3.6f / 50.0f, 1.0f);
  if (kind == SAMPLE_BRAKES) {
    // Without a positive reference the braking counts as full, which also avoids a division by
    // zero. With a reference of 200, a brake value of 50 gives 0.25.
    const float b = m_fBrakeReference > 0.0f ? std::min(wheel.brake / m_fBrakeReference, 1.0f) : 1.0f;
    // Brakes follow speed and are weighted by braking force; the other samples follow the wheel's
    // intensity and are weighted by speed.
    form.SetFreqInput(s);
    form.SetFreqWeightInput(b);
    form.SetGainInput(s);
    form.SetGainWeightInput(b);
  } else {
    form.SetFreqInput(wheel.intensity);
    form.SetFreqWeightInput(s);
    form.SetGainInput(wheel.intensity);
    form.SetGainWeightInput(s);
  }
  if (CKD_Sound3D* s3 = CKD_Sound3D::From(form.GetSound())) {
    s3->SetPos(source.x, source.y, source.z);
    s3->SetVel(m_vVelocity.x, m_vVelocity.y, m_vVelocity.z);
  }
  form.Update(dtMs);
  if (kind == SAMPLE_GRAVEL) {
    // Time on gravel lengthens the fade that follows, up to 3000 ms: from 1000, another 500 ms on
    // gravel gives a tail of 1500. Intensity and speed are kept for GravelTail, which has no
    // current wheel status to read.
    if (m_iGravelTimer < 3000) m_iGravelTimer = std::min(m_iGravelTimer + static_cast<int32_t>(dtMs), 3000);
    m_iGravelRemaining = m_iGravelTimer;
    m_fGravelIntensity = wheel.intensity;
    m_fGravelSpeedFactor = s;
    m_poGravel = &form;
  }
}

// Runs the forms of the entries matching the terrain and disables those still playing for other
// entries. The last gravel form is left alone, because GravelTail, called afterwards, decides when
// it ends.
void VOS_CarWheelsSoundManager::RunTable(int wheel, int32_t terrain, const WheelStatus& status,
                                         const ORV::GVector3& source, uint32_t dtMs, bool rewind) {
  const VOS_CarWheelsSound& table = *m_apoWheels[wheel];
  for (int i = 0; i < m_oScript.iTerrains; ++i)
    for (int j = 0; j < m_oScript.iWaveforms; ++j) {
      CKD_WaveForm* form = table.GetForm(i, j);
      if (!form) continue;
      if (IsCurrent(i, terrain, table)) {
        // A stopped sample starts again from its beginning; this has to precede RunForm, which
        // enables it.
        if (rewind && form->GetSound() && !form->GetSound()->IsPlaying()) form->GetSound()->SetCursorPosition(0.0f);
        RunForm(*form, m_aeSamples[wheel][i][j], status, source, dtMs);
      } else if (form != m_poGravel && form->GetSound() && form->GetSound()->IsPlaying()) {
        form->Enable(false);
      }
    }
}

void VOS_CarWheelsSoundManager::GravelTail(uint32_t dtMs) {
  if (!m_poGravel) return;
  if (m_iGravelRemaining > 0) {
    m_poGravel->Enable(true);
    // The gain falls with the time left: with a timer of 2000, 500 ms remaining and an attenuation
    // of 1 it is 0.25. While the wheel is on gravel RunForm refills the remaining time each frame,
    // so the ratio is 1. The timer cannot be zero here, as the remaining time was copied from it.
    m_poGravel->SetGainGlobalWeight(
        std::min(1.0f, m_fWheelsAttenuation * static_cast<float>(m_iGravelRemaining) / static_cast<float>(m_iGravelTimer)));
    m_poGravel->SetFreqInput(m_fGravelIntensity);
    m_poGravel->SetGainInput(m_fGravelIntensity);
    m_poGravel->SetFreqWeightInput(m_fGravelSpeedFactor);
    m_poGravel->SetGainWeightInput(m_fGravelSpeedFactor);
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(m_poGravel->GetSound()))
      s3->SetPos(m_vPosition.x, m_vPosition.y, m_vPosition.z);
    m_poGravel->Update(dtMs);
    m_iGravelRemaining -= static_cast<int32_t>(dtMs);
  } else {
    // The tail is over, so the next stretch of gravel counts up from 1000 again instead of
    // inheriting the old length.
    m_iGravelTimer = 1000;
    m_poGravel->Enable(false);
  }
}

// Merges both wheels into one status and plays it through the front wheel's table at the vehicle's
// position, which spares a second set of sounds.
void VOS_CarWheelsSoundManager::ProcessSimple(uint32_t dtMs) {
  // The dominant terrain is the one of higher priority (higher intensity
  // on a tie); the intensity is the mean of the wheels sharing the top
  // priority.
  int32_t dominant = 0;
  float priority = 0.0f, best = 0.0f, sum = 0.0f;
  int count = 0;
  for (VOS_CarWheelsSound* w : m_apoWheels) {
    float p = 0.0f;
    // The front wheel's IDs serve for both wheels, because ReadScript and Clone give the two
    // tables the same IDs.
    for (int i = 0; i < m_oScript.iTerrains; ++i)
      if (m_apoWheels[0]->GetID(i) == w->m_iTerrain) p = std::max(p, m_afPriority[i]);
    // With equal priorities and intensities 0.4 and 0.8, the second wheel's terrain wins and the
    // mean is 0.6. If the first wheel has the higher priority, its terrain wins and the intensity
    // is 0.4 alone.
    if (p > priority || (p == priority && w->m_fIntensity > best)) {
      if (p > priority) {
        sum = 0.0f;
        count = 0;
      }
      dominant = w->m_iTerrain;
      priority = p;
      best = w->m_fIntensity;
    }
    if (p == priority) {
      sum += w->m_fIntensity;
      ++count;
    }
  }
  WheelStatus status;
  status.terrain = dominant;
  status.intensity = count ? sum / static_cast<float>(count) : 0.0f;
  status.brake = std::max(m_apoWheels[0]->m_fBrake, m_apoWheels[1]->m_fBrake);
  RunTable(0, dominant, status, m_vPosition, dtMs, false);
  const VOS_CarWheelsSound& rear = *m_apoWheels[1];
  // Only the front table runs here, so rear forms still playing are disabled, except a gravel form
  // that GravelTail is to fade.
  for (int k = 0; k < rear.GetFormCount(); ++k)
    if (CKD_WaveForm* form = rear.GetFormAt(k); form != m_poGravel && form->GetSound() && form->GetSound()->IsPlaying())
      form->Enable(false);
  GravelTail(dtMs);
}

// Both wheels can trigger landing sounds, but the rolling, skid and brake forms come from the rear
// wheel's table and status alone.
void VOS_CarWheelsSoundManager::ProcessComplex(uint32_t dtMs) {
  if (m_fLandingMute > 0.0f) m_fLandingMute -= static_cast<float>(dtMs);
  for (VOS_CarWheelsSound* w : m_apoWheels) {
    // Landing sounds wait until this count has passed 5000; it stops growing once it reaches
    // 10000, so it cannot overflow.
    if (m_iElapsed < 10000) m_iElapsed += static_cast<int32_t>(dtMs);
    CKD_Sound3D* landing = w->GetLandingSound();
    if (w->m_fBump > 0.001f && m_iElapsed > 5000 && landing) {
      // A bump of 0.05 gives half gain, and 0.1 or more gives full gain. During the mute the sound
      // still starts, but at zero gain.
      const float gain = m_fLandingMute > 0.0f ? 0.0f : std::min(w->m_fBump / 0.1f, 1.0f);
      // Gain is set only at the start, so another bump does not change a landing that is already
      // playing, and one started muted stays muted.
      if (!landing->IsPlaying()) {
        landing->SetGain(gain, true);
        landing->Play();
      }
      landing->SetPos(w->m_vPosition.x, w->m_vPosition.y, w->m_vPosition.z);
      landing->SetVel(m_vVelocity.x, m_vVelocity.y, m_vVelocity.z);
      landing->Update(dtMs, false);
    }
  }
  const VOS_CarWheelsSound& rear = *m_apoWheels[1];
  WheelStatus status;
  status.terrain = rear.m_iTerrain;
  status.intensity = rear.m_fIntensity;
  status.brake = rear.m_fBrake;
  RunTable(1, rear.m_iTerrain, status, rear.m_vPosition, dtMs, true);
  GravelTail(dtMs);
}

void VOS_CarWheelsSoundManager::DisableAll() {
  for (VOS_CarWheelsSound* w : m_apoWheels)
    for (int k = 0; k < w->GetFormCount(); ++k) w->GetFormAt(k)->Enable(false);
}

// A manager without an owner is treated as the player's and is not culled by distance. The force
// flag overrides both the distance test and the inactive state.
void VOS_CarWheelsSoundManager::Process(const ORV::GVector3& position, const ORV::GVector3& velocity, uint32_t dtMs,
                                        bool force) {
  const bool player = !m_poOwner || m_poOwner->IsPlayer();
  if (player) {
    m_bAudible = true;
  } else {
    const ORV::ISoundListener* listener =
        CKD_AudioManager::GetInstance() ? CKD_AudioManager::GetInstance()->GetListener() : nullptr;
    // Without a listener the distance counts as zero, so the vehicle stays audible.
    const float d2 = listener ? (listener->GetPosition() - position).Length2() : 0.0f;
    // Squared lengths save a square root: at range 50 a source 60 away gives 3600 against 2500 and
    // is culled. The forms are disabled only on the change from audible to inaudible.
    if (d2 > m_fRange * m_fRange && !force) {
      if (m_bAudible) DisableAll();
      m_bAudible = false;
    } else {
      m_bAudible = true;
    }
  }
  if (!m_bAudible || (!m_bActive && !force)) return;
  // Stored before either path runs, since the helpers take position and velocity from these
  // members.
  m_vPosition = position;
  m_vVelocity = velocity;
  if (player)
    ProcessComplex(dtMs);
  else
    ProcessSimple(dtMs);
}

void VOS_CarWheelsSoundManager::SetView(int32_t view) {
  if (view < 0 || view > 7) {
    RaceAudio::Report("VOS_CarWheelsSoundManager::SetView", "INVALID VIEW!");
    return;
  }
  m_iView = view;
}

// The forms are switched here because an unforced Process returns early while inactive and would
// leave them as they were.
void VOS_CarWheelsSoundManager::SetActive(bool active) {
  m_bActive = active;
  for (VOS_CarWheelsSound* w : m_apoWheels)
    for (int k = 0; k < w->GetFormCount(); ++k) w->GetFormAt(k)->Enable(active);
}

void VOS_CarWheelsSoundManager::ActivateTVDistances(bool tv) {
  const float minDist = tv ? m_oScript.fMinDistTV : m_oScript.fMinDist;
  const float maxDist = tv ? m_oScript.fMaxDistTV : m_oScript.fMaxDist;
  for (VOS_CarWheelsSound* w : m_apoWheels)
    for (int k = 0; k < w->GetFormCount(); ++k)
      if (CKD_Sound3D* s3 = CKD_Sound3D::From(w->GetFormAt(k)->GetSound())) {
        s3->SetMaxDist(maxDist);
        s3->SetMinDist(minDist);
      }
  // The range used for culling in Process follows the distances just set, so a switch to TV
  // distances also moves the point where other vehicles fall silent.
  m_fRange = std::max(minDist, maxDist);
}

void VOS_CarWheelsSoundManager::SetAttenuationMode(float wheels, float brake) {
  m_fWheelsAttenuation = wheels;
  m_fBrakeAttenuation = brake;
}

void VOS_CarWheelsSoundManager::SetPaused(bool paused) {
  // Resuming enables nothing itself; the next Process that finds the vehicle audible enables the
  // current forms through RunForm.
  if (!paused) {
    m_bPaused = false;
    return;
  }
  m_bAudible = false;
  m_bNeedsSilencing = false;
  // A repeated pause call does not disable the forms again.
  if (!m_bPaused) DisableAll();
  m_bPaused = true;
}

void VOS_CarWheelsSoundManager::StopAll() {
  DisableAll();
  if (m_poGravel) m_poGravel->Enable(false);
  // Zero ends the gravel fade, so the next GravelTail resets its timer instead of enabling the
  // form again.
  m_iGravelRemaining = 0;
  // ProcessComplex counts this down in milliseconds, so landings that start in the next two
  // seconds of processing have zero gain.
  m_fLandingMute = 2000.0f;
}

// Reaches the sounds attached to wave forms; the landing sounds are not in that list and keep
// their priority.
void VOS_CarWheelsSoundManager::SetSoundsPriority(float priority) {
  for (VOS_CarWheelsSound* w : m_apoWheels)
    for (int k = 0; k < w->GetFormCount(); ++k)
      if (CKD_Sound* sound = w->GetFormAt(k)->GetSound()) sound->SetPriority(priority);
}
