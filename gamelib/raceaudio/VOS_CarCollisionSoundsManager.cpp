/*
 * Loads a vehicle's collision surfaces from a script and plays its contacts through them.
 * ReadScript or Clone fills the surface slots from the front without gaps, and the loops over them
 * rely on that by stopping at the first empty one. At run time AddEvent or AddImpact stores a
 * single event; Process decides whether the vehicle can be heard, judges the event as a graze or a
 * hit, lets ApplyEvent give it to one surface, runs the surfaces and frees the event.
 * ActivateTVDistances has to run before other vehicles are heard, since it alone sets the hearing
 * range from the script.
 */
#include "gamelib/raceaudio/VOS_CarCollisionSoundsManager.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "engine/runtime/SoundListener.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "gamelib/raceaudio/VOS_CarCollisionSurface.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/SoundReport.h"

namespace {

constexpr float kCollisionMaxFreq = 100000.0f;

// A new instance of a library template, as a 3-D sound; other sounds are
// reported and given back (a surface plays only placed sounds).
CKD_Sound3D* CollisionInstance(CKD_SoundLib* library, int32_t index) {
  CKD_SoundTemplate* t = library && index >= 0 ? library->GetSoundTemplate(index) : nullptr;
  CKD_Sound* s = t ? t->GetSoundInstance() : nullptr;
  if (!s) return nullptr;
  if (s->GetType() != KD_SOUNDOBJ_SOUND3D) {
    RaceAudio::Report("VOS_CarCollisionSoundsManager::ReadScript", "not 3D Sound %s", s->GetName());
    s->Release();
    return nullptr;
  }
  return static_cast<CKD_Sound3D*>(s);
}

// A new instance of the template another sound came from, with its
// distances and looping.
CKD_Sound3D* CollisionCopy(const CKD_Sound3D* from) {
  // An empty slot of the original arrives here as null and gives null, so the copy's slot gets no
  // sound either.
  if (!from || !from->GetTemplate()) return nullptr;
  CKD_Sound* s = from->GetTemplate()->GetSoundInstance();
  if (!s) return nullptr;
  if (s->GetType() != KD_SOUNDOBJ_SOUND3D) {
    s->Release();
    return nullptr;
  }
  auto* s3 = static_cast<CKD_Sound3D*>(s);
  s3->SetMaxDist(from->GetMaxDist());
  s3->SetMinDist(from->GetMinDist());
  s3->SetLooping(from->IsLooping());
  return s3;
}

// Only the upper end is bounded: a ratio of 3 on a 44100 Hz sample is 132300 and comes back as
// 100000. The key serves the report alone.
float CollisionClampFreq(float value, const char* key) {
  if (value <= kCollisionMaxFreq) return value;
  RaceAudio::Report("VOS_CarCollisionSoundsManager::ReadScript", "Too high freq for %s: %f\n", key,
                    static_cast<double>(value));
  return kCollisionMaxFreq;
}

}  // namespace

// m_szFilename has no initialiser in the class, so it gets a terminated text here before any
// script is read.
SKD_CollisionScript::SKD_CollisionScript() { std::snprintf(m_szFilename, sizeof m_szFilename, "InvalidName!"); }

const SStructDesc* SKD_CollisionScript::Desc() {
  using C = SKD_CollisionScript;
  static const SStructField fields[] = {
      MakeStructField("m_szFilename", SFT_TEXT, offsetof(C, m_szFilename)),
      MakeStructField("m_iSurfaces", SFT_INT, offsetof(C, m_iSurfaces)),
      MakeStructField("m_fMinDist", SFT_FLOAT, offsetof(C, m_fMinDist)),
      MakeStructField("m_fMaxDist", SFT_FLOAT, offsetof(C, m_fMaxDist)),
      MakeStructField("m_fMinDistTV", SFT_FLOAT, offsetof(C, m_fMinDistTV)),
      MakeStructField("m_fMaxDistTV", SFT_FLOAT, offsetof(C, m_fMaxDistTV)),
  };
  static const SStructDesc desc = {sizeof(C), static_cast<int32_t>(sizeof fields / sizeof fields[0]), fields};
  return &desc;
}

VOS_CarCollisionSoundsManager::VOS_CarCollisionSoundsManager(const char* name) {
  RaceAudio::CopyField(m_szName, sizeof m_szName, name ? name : "Engine");
  RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, "InvalidName!");
}

// The surfaces go first because their sounds are instances of the library's templates. The library
// is handed back only while the audio manager still exists.
VOS_CarCollisionSoundsManager::~VOS_CarCollisionSoundsManager() {
  for (VOS_CarCollisionSurface*& s : m_apoSurfaces) {
    delete s;
    s = nullptr;
  }
  if (m_poLibrary)
    if (CKD_AudioManager* audio = CKD_AudioManager::GetInstance()) audio->DestroySoundLib(m_poLibrary);
}

// A medium or hard index equal to the light one leaves that slot unset: indices 4, 4 and 7 load a
// light and a hard sound only.
bool VOS_CarCollisionSoundsManager::LoadSurfaceSounds(VOS_CarCollisionSurface& surface,
                                                      const SKD_CollisionSurfaceScript& r) {
  const float distances[2] = {m_oScript.m_fMinDist, m_oScript.m_fMaxDist};
  auto place = [&](CKD_Sound3D* s, bool scratch, int slot) {
    if (!s) return;
    s->SetMaxDist(distances[1]);
    s->SetMinDist(distances[0]);
    surface.SetSound(s, scratch, slot);
  };
  place(CollisionInstance(m_poLibrary, r.m_iSampleIndexImpact), false, VOS_CarCollisionSurface::SLOT_LIGHT);
  if (r.m_iSampleIndexImpactMed != r.m_iSampleIndexImpact)
    place(CollisionInstance(m_poLibrary, r.m_iSampleIndexImpactMed), false, VOS_CarCollisionSurface::SLOT_MEDIUM);
  if (r.m_iSampleIndexImpactHard != r.m_iSampleIndexImpact)
    place(CollisionInstance(m_poLibrary, r.m_iSampleIndexImpactHard), false, VOS_CarCollisionSurface::SLOT_HARD);
  place(CollisionInstance(m_poLibrary, r.m_iSampleIndexScratch), true, 0);
  return true;
}

// Reads the main structure, then the surfaces in file order. Once loaded, a further call refreshes
// the values but keeps the library and the sounds. When no library could be made the values are
// still stored, but m_bLoaded stays false, so the next call tries the library again.
bool VOS_CarCollisionSoundsManager::ReadScript(const char* script, bool showMissing) {
  // A null or empty argument keeps the stored name, which reads the same script again.
  if (script && script[0]) RaceAudio::CopyField(m_szScriptName, sizeof m_szScriptName, script);
  if (!m_szScriptName[0]) {
    RaceAudio::Report("VOS_CarCollisionSoundsManager::ReadScript", "zero-length filename");
    return false;
  }
  CRWStruct rw;
  const int ch = rw.Open(m_szScriptName, showMissing);
  if (ch < 0) {
    RaceAudio::Report("VOS_CarCollisionSoundsManager::ReadScript", "%s not found", m_szScriptName);
    return false;
  }
  rw.Read(ch, &m_oScript, SKD_CollisionScript::Desc(), false);
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  if (!m_bLoaded && !m_poLibrary && audio && !CKD_AudioManager::IsNoAudio() && m_oScript.m_szFilename[0] &&
      !SoundLib::SameName(m_oScript.m_szFilename, CKD_AudioManager::kNoLibraryName))
    m_poLibrary = audio->CreateSoundLib(m_oScript.m_szFilename, showMissing, false);
  const int32_t count = m_oScript.m_iSurfaces > 0 ? m_oScript.m_iSurfaces : 0;
  if (count > kSurfaces)
    RaceAudio::Report("VOS_CarCollisionSoundsManager::ReadScript", "%d surfaces: the excess is ignored", count);
  // Keys missing from a surface keep the previous surface's values.
  SKD_CollisionSurfaceScript running;
  for (int32_t i = 0; i < count; ++i) {
    rw.Read(ch, &running, SKD_CollisionSurfaceScript::Desc(), false);
    if (i >= kSurfaces) continue;  // read past, so a longer file stays in step
    // Surfaces from an earlier read are reused, together with the sounds they hold.
    if (!m_apoSurfaces[i]) m_apoSurfaces[i] = new VOS_CarCollisionSurface();
    VOS_CarCollisionSurface& surface = *m_apoSurfaces[i];
    // This has to come before the pitch conversion below, which asks the surface's scrape for its
    // base frequency.
    if (!m_bLoaded && m_poLibrary) LoadSurfaceSounds(surface, running);
    // The script's pitches are ratios of the scrape sample's own rate.
    SKD_CollisionSurfaceScript r = running;
    const CKD_Sound3D* scratch = surface.GetScratch();
    const float base = scratch && scratch->GetBaseFrequency() > 0 ? static_cast<float>(scratch->GetBaseFrequency())
                                                                   : 22050.0f;
    // Only the copy is scaled. If running held hertz, a key missing from the next surface would be
    // multiplied a second time. A ratio of 1.2 at 22050 gives 26460.
    r.m_fMinFreqImpact = CollisionClampFreq(r.m_fMinFreqImpact * base, "m_fMinFreqImpact");
    r.m_fMaxFreqImpact = CollisionClampFreq(r.m_fMaxFreqImpact * base, "m_fMaxFreqImpact");
    r.m_fMinFreqScratch = CollisionClampFreq(r.m_fMinFreqScratch * base, "m_fMinFreqScratch");
    r.m_fMaxFreqScratch = CollisionClampFreq(r.m_fMaxFreqScratch * base, "m_fMaxFreqScratch");
    surface.SetRecord(r);
  }
  // Keeps GetSurfaceCount within the slots: a script that announces 30 surfaces reports 22.
  m_oScript.m_iSurfaces = count < kSurfaces ? count : kSurfaces;
  rw.Close(ch);
  // Without its library a collision set would never sound: it counts as a
  // failed load, so the slot table says so.
  if (!m_poLibrary) return false;
  m_bLoaded = true;
  return true;
}

// The caller owns the result, which is null without audio or without a loaded library. Owner,
// pending event, position and warm-up are not copied, so the clone goes through its own silent
// start and counts as the player's vehicle until SetOwner is called.
VOS_CarCollisionSoundsManager* VOS_CarCollisionSoundsManager::Clone() const {
  CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  if (!audio || CKD_AudioManager::IsNoAudio() || !m_poLibrary) return nullptr;
  auto* c = new VOS_CarCollisionSoundsManager("Cloned Coll");
  RaceAudio::CopyField(c->m_szScriptName, sizeof c->m_szScriptName, m_szScriptName);
  c->m_oScript = m_oScript;
  // The clone asks for the library itself, because its destructor gives back the one it holds.
  c->m_poLibrary = audio->CreateSoundLib(m_oScript.m_szFilename, false, false);
  if (!c->m_poLibrary) {
    delete c;
    return nullptr;
  }
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) {
    const VOS_CarCollisionSurface& from = *m_apoSurfaces[i];
    auto* to = new VOS_CarCollisionSurface();
    to->CopyStateFrom(from);
    for (int slot = 0; slot < 3; ++slot) to->SetSound(CollisionCopy(from.GetImpact(slot)), false, slot);
    to->SetSound(CollisionCopy(from.GetScratch()), true, 0);
    c->m_apoSurfaces[i] = to;
  }
  c->m_bLoaded = m_bLoaded;
  c->m_fAttenuation = m_fAttenuation;
  c->m_fMasterAttenuation = m_fMasterAttenuation;
  c->m_bExternal = m_bExternal;
  c->m_fRange = m_fRange;
  c->m_bAudible = m_bAudible;
  c->m_bPaused = m_bPaused;
  return c;
}

// The first event wins, however strong a later one is. It stays pending through Process calls that
// return early and is freed only at the end of a full pass.
void VOS_CarCollisionSoundsManager::AddEvent(const SKD_CollisionEvent& event) {
  if (m_iEvents > 0) return;
  m_oEvent = event;
  m_iEvents = 1;
}

// The velocity is the vehicle's displacement between the last two full passes of Process. The
// impact kind is exempt from the graze test, so the strength is what drives the sound.
void VOS_CarCollisionSoundsManager::AddImpact(const ORV::GVector3& position, float strength) {
  SKD_CollisionEvent e;
  e.m_vPosition = position;
  e.m_vVelocity = m_vMovement;
  e.m_fStrength = strength;
  e.m_iKind = SKD_CollisionEvent::kImpactKind;
  e.m_bValid = true;
  AddEvent(e);
}

// Without an owner the vehicle counts as the player's and is heard at any distance.
bool VOS_CarCollisionSoundsManager::IsPlayerVehicle() const { return !m_poOwner || m_poOwner->IsPlayer(); }

// Both ends are inclusive and are clipped to the slots; an empty slot ends the walk.
void VOS_CarCollisionSoundsManager::IdleFrom(int first, int last) {
  for (int i = first < 0 ? 0 : first; i <= last && i < kSurfaces && m_apoSurfaces[i]; ++i)
    m_apoSurfaces[i]->SetStatus(VOS_CarCollisionSurface::STATUS_IDLE);
}

// Gives the pending event to the first surface that matches its kind and is able to take it. A
// graze is driven by its speed, a hit by its strength.
void VOS_CarCollisionSoundsManager::ApplyEvent() {
  SKD_CollisionEvent& e = m_oEvent;
  m_fEventStrength = e.m_fStrength;
  const float speed = e.m_vVelocity.Length();
  m_fEventSpeedKmh = speed * 3.6f;
  const float value = e.m_bGrazing ? speed : e.m_fStrength;
  const bool mayBeGeneric = e.m_iKind == 0 || e.m_iKind == 16 || e.m_iKind == 17 || e.m_iKind == 18;
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) {
    VOS_CarCollisionSurface& s = *m_apoSurfaces[i];
    const int32_t kind = s.GetRecord().m_iKind;
    bool special = false;
    bool match = kind == e.m_iKind;
    // The generic surface takes these kinds only when more than 20 ms have gathered. Zeroing the
    // count rules out a second generic match in this pass and makes Process wait again: at 16 ms a
    // frame the next call stops at 16 and the one after runs at 32.
    if (!match && mayBeGeneric && kind == kGenericSurfaceKind && m_iElapsed > 20) {
      m_iElapsed = 0;
      match = special = true;
    }
    if (!match) continue;
    // An inactive surface takes any event. An active one takes only a graze, and only from idle or
    // scratch, so a hit does not restart a sound in progress. A refusal lets the search go on to
    // later surfaces.
    const bool takes = !s.IsActive() || ((s.GetStatus() == VOS_CarCollisionSurface::STATUS_IDLE ||
                                          s.GetStatus() == VOS_CarCollisionSurface::STATUS_SCRATCH) &&
                                         e.m_bGrazing);
    if (!takes) continue;
    // A hit on the generic surface is moved to another input scale: strength 2 becomes 260. Grazes
    // keep their plain speed.
    const float input = special && !e.m_bGrazing ? value * 30.0f + 200.0f : value;
    s.SetGainInput(input);
    s.SetFreqInput(input);
    s.SetStatus(e.m_bGrazing ? VOS_CarCollisionSurface::STATUS_SCRATCH : VOS_CarCollisionSurface::STATUS_IMPACT);
    s.SetPosition(e.m_vPosition);
    s.SetVelocity(e.m_vVelocity);
    break;
  }
}

void VOS_CarCollisionSoundsManager::Process(const ORV::GVector3& position, uint32_t dtMs) {
  m_iElapsed += static_cast<int32_t>(dtMs);
  // Nothing here resets the count, so after the first 20 ms this holds a call back only when
  // ApplyEvent has zeroed it for a generic match.
  if (m_iElapsed < 20) return;
  // Only calls that pass the test above are counted. With 16 ms frames the 125th counted call
  // reaches 2000 and goes straight on.
  if (m_iWarmUp < kWarmUpMs) {
    m_iWarmUp += static_cast<int32_t>(dtMs);
    if (m_iWarmUp < kWarmUpMs) return;
  }
  if (IsPlayerVehicle()) {
    m_bAudible = true;
  } else {
    const CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
    const ORV::ISoundListener* listener = audio ? audio->GetListener() : nullptr;
    // Without a listener the distance is 0 and the vehicle is heard. Squares are compared to spare
    // the root: 60 m against a range of 50 is 3600 over 2500. The range is 0 until
    // ActivateTVDistances sets it.
    const float d2 = listener ? (listener->GetPosition() - position).Length2() : 0.0f;
    if (d2 > m_fRange * m_fRange) {
      // Set only on the change from heard to unheard, so the surfaces are stopped once and not on
      // every later call.
      if (m_bAudible) m_bNeedsSilencing = true;
      m_bAudible = false;
    } else {
      m_bAudible = true;
    }
  }
  if (!m_bAudible) {
    if (m_bNeedsSilencing)
      for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) m_apoSurfaces[i]->StopMain();
    m_bNeedsSilencing = false;
    IdleFrom(0, m_iEvents);
    return;
  }
  if (m_iEvents > 0) {
    const float len2 = m_oEvent.m_vVelocity.Length2();
    // The cosine of the angle between velocity and normal; only the velocity's length is divided
    // out, so the normal must have unit length. With normal (0,1,0), velocity (10,0.5,0) gives
    // about 0.05, a graze, and (10,2,0) gives about 0.2, a hit. A contact almost at rest gets 0
    // and counts as a graze.
    const float c = len2 > 1e-6f ? (m_oEvent.m_vVelocity * m_oEvent.m_vNormal) / std::sqrt(len2) : 0.0f;
    m_oEvent.m_bGrazing = c > -0.1f && c < 0.1f && m_oEvent.m_iKind != SKD_CollisionEvent::kImpactKind;
  }
  // With an event pending this starts at surface 1, as surface 0 was already idled at the end of
  // the last full pass. A status therefore lasts one pass unless a new event renews it.
  IdleFrom(m_iEvents, kSurfaces - 1);
  m_vPreviousPosition = m_vPosition;
  m_vPosition = position;
  m_vMovement = m_vPosition - m_vPreviousPosition;
  if (m_iEvents > 0) ApplyEvent();
  const bool player = IsPlayerVehicle();
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) {
    VOS_CarCollisionSurface& s = *m_apoSurfaces[i];
    // The player's active sounds travel with the vehicle; those of other vehicles stay where the
    // contact happened.
    if (player && s.IsActive()) s.SetPosition(s.GetPosition() + m_vMovement);
    s.Process(dtMs);
  }
  // Frees the place for the next event; AddEvent refuses anything until m_iEvents is back to 0.
  m_oEvent = SKD_CollisionEvent();
  m_oEvent.m_fStrength = 0.0f;
  m_iEvents = 0;
  IdleFrom(0, m_iEvents);
}

// For TV only surfaces of kind 3 change their distances, while the hearing range widens or narrows
// for the whole vehicle. Back from TV, each surface with a scrape gets the normal distances, and
// at least one such surface is needed to restore the range.
void VOS_CarCollisionSoundsManager::ActivateTVDistances(bool tv) {
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) {
    VOS_CarCollisionSurface& s = *m_apoSurfaces[i];
    if (tv) {
      if (s.GetRecord().m_iKind == 3) s.SetDistances(m_oScript.m_fMinDistTV, m_oScript.m_fMaxDistTV);
      m_fRange = m_oScript.m_fMaxDistTV;
    } else {
      // A surface without a placed scrape has nothing to take the distances.
      if (!s.GetScratch()) {
        RaceAudio::Report("VOS_CarCollisionSoundsManager::ActivateTVDistances", "no 3D sound %s",
                          s.GetRecord().m_szName);
        continue;
      }
      s.SetDistances(m_oScript.m_fMinDist, m_oScript.m_fMaxDist);
      m_fRange = m_oScript.m_fMaxDist;
    }
  }
}

// An unchanged value is not sent again, unlike in SetMasterAttenuation, which passes on every
// call.
void VOS_CarCollisionSoundsManager::SetAttenuationMode(float value) {
  if (value == m_fAttenuation) return;
  m_fAttenuation = value;
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) m_apoSurfaces[i]->SetAttenuation(value);
}

void VOS_CarCollisionSoundsManager::SetMasterAttenuation(float value) {
  m_fMasterAttenuation = value;
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) m_apoSurfaces[i]->SetMasterAttenuation(value);
}

void VOS_CarCollisionSoundsManager::SetPaused(bool paused) {
  if (!paused) {
    m_bPaused = false;
    return;
  }
  // The sounds are stopped below, so the silencing that Process would do is called off. Process
  // does not look at m_bPaused, so keeping the pause is up to the caller.
  m_bAudible = false;
  m_bNeedsSilencing = false;
  if (!m_bPaused)
    for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) m_apoSurfaces[i]->StopMain();
  m_bPaused = true;
}

void VOS_CarCollisionSoundsManager::StopAll() {
  // Starts the silent period again; a pending event and the audible state are left as they are.
  m_iWarmUp = 0;
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) m_apoSurfaces[i]->StopMain();
}

void VOS_CarCollisionSoundsManager::SetSoundsPriority(float priority) {
  for (int i = 0; i < kSurfaces && m_apoSurfaces[i]; ++i) {
    m_apoSurfaces[i]->SetPriority(priority);
    // Only the scrape is stopped here; this method makes no such call for the impact sounds.
    if (CKD_Sound3D* s = m_apoSurfaces[i]->GetScratch()) s->Stop();
  }
}
