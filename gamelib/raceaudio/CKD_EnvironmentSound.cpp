/*
 * Plays a trackside sound built from two level loops and a one-shot spot. Process drives it by the
 * listener's distance: out of range it stops the loops, in range it starts them within the loop
 * limit and start delay, and while one sounds it asks the owner for the level. SetLevel turns the
 * level changes into starts, and play starts the loop of the current level. Play count, level and
 * spot flag are shared by these steps, and stop and Reset put them back for a fresh start.
 */
#include "gamelib/raceaudio/CKD_EnvironmentSound.h"

#include <cstdint>

#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_Sound.h"
#include "libs/sound/CKD_Sound3D.h"

namespace {

// Gains are divided by this count, so that many live components share the loudness; the floor of 1
// avoids a division by zero.
float EnvLiveCount() {
  const int32_t n = CKD_EnvironmentSoundComponent::GetLiveCount();
  return n > 0 ? static_cast<float>(n) : 1.0f;
}

}  // namespace

CKD_EnvironmentSound::CKD_EnvironmentSound(CKD_EnvironmentSoundComponent* owner) : m_poOwner(owner) {
  if (!owner) RaceAudio::Report("CKD_EnvironmentSound", "null manager");
  // Multiplied as unsigned, because signed overflow would be undefined. The saved copy lets Reset
  // go back to the same seed.
  m_iSeed = m_iSavedSeed = static_cast<int32_t>(static_cast<uint32_t>(RaceAudio::CounterSeed()) * 173u);
  Ran0(m_iSeed);
}

void CKD_EnvironmentSound::SetSound(CKD_Sound* sound, int32_t templateIndex, int slot) {
  if (slot < 0 || slot > 2) return;
  m_apoSounds[slot] = sound;
  m_aiTemplates[slot] = templateIndex;
  if (sound) sound->SetPriority(0.8f);
  // Keeps the spot's own pitch, the base frequency if none is set. 0, for no sound, makes PlaySpot
  // leave the pitch alone.
  if (slot == SLOT_SPOT)
    m_fSpotFrequency = !sound ? 0.0f : sound->GetFreq() > 0.0f ? sound->GetFreq()
                                                                : static_cast<float>(sound->GetBaseFrequency());
  m_bHasSound = sound != nullptr;
}

void CKD_EnvironmentSound::GetPos(float* out) const {
  for (int i = 0; i < 3; ++i) out[i] = m_afPosition[i];
}

void CKD_EnvironmentSound::SetPos(const float* p) {
  for (int i = 0; i < 3; ++i) m_afPosition[i] = p[i];
  for (CKD_Sound* s : m_apoSounds)
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(s)) s3->SetPos(p[0], p[1], p[2]);
}

void CKD_EnvironmentSound::SetMaxDist(float d) {
  m_fMaxDist = d;
  for (CKD_Sound* s : m_apoSounds)
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(s)) s3->SetMaxDist(d);
}

void CKD_EnvironmentSound::SetMinDist(float d) {
  if (d <= 0.0f) {
    RaceAudio::Report("CKD_EnvironmentSound::SetMinDist", "min dist <=0!!");
    return;
  }
  m_fMinDist = d;
  for (CKD_Sound* s : m_apoSounds)
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(s)) s3->SetMinDist(d);
}

// The stored gain stays undivided; only what reaches the sounds is shared out: 0.8 with four live
// components gives 0.2. Sounds that are not 3-D get theirs in UpdateGainByDistance.
void CKD_EnvironmentSound::SetGain(float g) {
  m_fGain = g;
  for (CKD_Sound* s : m_apoSounds)
    if (CKD_Sound3D* s3 = CKD_Sound3D::From(s)) s3->SetGain(g / EnvLiveCount(), false);
}

void CKD_EnvironmentSound::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  // Forgetting the level makes the next SetLevel count as a change, so it can start a loop.
  m_iLevel = -1;
}

void CKD_EnvironmentSound::SetLoops(int32_t n) {
  m_iLoops = n;
  m_iPlayCount = n < 0 ? -n : n;
}

bool CKD_EnvironmentSound::IsPlaying() const { return ReadLevelStates().Any(); }

void CKD_EnvironmentSound::play() {
  if (!m_apoSounds[SLOT_LEVEL0] && !m_apoSounds[SLOT_LEVEL1]) {
    RaceAudio::Report("CKD_EnvironmentSound::play", "null sound");
    return;
  }
  if (m_iLevel != 0 && m_iLevel != 1) return;  // level 2 (and none) start nothing
  if (m_iLoops >= 1) {
    if (m_iPlayCount < m_iLoops || m_iPlayCount == kEndlessLoops) {
      // The count rises even when the loop is already sounding, while m_uStarts counts real starts
      // only.
      if (m_iPlayCount < 10) ++m_iPlayCount;
      // A loop already sounding is not started over (that would restart it).
      if (CKD_Sound* s = m_apoSounds[m_iLevel]; s && !s->IsPlaying()) {
        s->Play();
        ++m_uStarts;
      }
      Ran0(m_iSeed);
    }
  } else if (m_iPlayCount >= -m_iLoops) {
    // A count of 0 or less never starts (the play count cannot grow).
    m_bLoopsExhausted = true;
  }
}

// Stops the two loops but lets a spot ring out, unlike Reset, which stops all three.
void CKD_EnvironmentSound::stop() {
  if (!m_apoSounds[SLOT_LEVEL0] && !m_apoSounds[SLOT_LEVEL1])
    RaceAudio::Report("CKD_EnvironmentSound::stop", "null sound");
  m_iPlayCount = 0;
  for (int k = 0; k < 2; ++k)
    if (m_apoSounds[k]) m_apoSounds[k]->Stop();
  m_bSpotPlayed = false;
  m_iLevel = -1;
}

void CKD_EnvironmentSound::pause() {
  if (!m_apoSounds[SLOT_LEVEL0] && !m_apoSounds[SLOT_LEVEL1]) {
    RaceAudio::Report("CKD_EnvironmentSound::pause", "null sound");
    return;
  }
  if (!CKD_AudioManager::IsNoAudio() && m_apoSounds[SLOT_LEVEL0]) m_apoSounds[SLOT_LEVEL0]->Pause();
}

void CKD_EnvironmentSound::Reset() {
  m_iPlayCount = 0;
  m_bInRange = false;
  m_bLoopsExhausted = false;
  m_iDelayTimer = 0;
  m_bHasSound = true;
  for (CKD_Sound* s : m_apoSounds)
    if (s) s->Stop();
  m_bSpotPlayed = false;
  m_iSeed = m_iSavedSeed;
  m_iLevel = -1;
}

void CKD_EnvironmentSound::PlaySpot() {
  CKD_Sound* spot = m_apoSounds[SLOT_SPOT];
  // One spot per run: the flag stays set until stop or Reset clears it.
  if (!spot || m_bSpotPlayed) return;
  m_bSpotPlayed = true;
  spot->Play();
  ++m_uStarts;
  // The variation applies to the sound's own pitch, so repeated spots do
  // not drift ever higher or lower.
  const float r = Ran0(m_iSeed);
  const float f = m_fSpotFrequency;
  // Spreads the pitch by up to a tenth either way: at 1000, a draw of 0 gives 900, 0.5 gives 1000
  // and 1 gives 1100.
  if (f > 0.0f) spot->SetFreq(0.9f * f + 0.2f * r * f);
}

// A fall in level, a first level after -1 or force may start a loop; a rise is only recorded.
// Going from 1 to 0 also plays the spot, and a spot asked for in the same call is not played
// twice. Force with an unchanged level starts no loop.
void CKD_EnvironmentSound::SetLevel(int32_t level, bool spot, bool force) {
  if (level < m_iLevel || m_iLevel == -1 || force) {
    if (m_iLevel == 1 && level == 0) PlaySpot();
    if (level != m_iLevel) {
      m_iLevel = level;
      play();
    }
  } else {
    m_iLevel = level;
  }
  if (spot) PlaySpot();
}

// Falls off in a straight line between the two distances: with 10 and 50, a distance of 20 keeps
// 0.75, so a gain of 0.8 shared by two components gives 0.3. The spot is left alone.
void CKD_EnvironmentSound::UpdateGainByDistance(float d) {
  float value;
  if (d > m_fMaxDist)
    value = 0.0f;
  else if (d < m_fMinDist || m_fMaxDist <= m_fMinDist)  // equal distances: a step at the distance
    value = m_fGain / EnvLiveCount();
  else
    value = (1.0f - (d - m_fMinDist) / (m_fMaxDist - m_fMinDist)) * m_fGain / EnvLiveCount();
  for (int k = 0; k < 2; ++k)
    if (m_apoSounds[k]) m_apoSounds[k]->SetGain(value, false);
}

// Drops the pointers without stopping or deleting the sounds.
void CKD_EnvironmentSound::Clear() {
  for (CKD_Sound*& s : m_apoSounds) s = nullptr;
  m_poOwner = nullptr;
}

void CKD_EnvironmentSound::LevelFromOwner() {
  if (!m_poOwner) return;
  int32_t level = 0;
  bool spot = false, force = false;
  m_poOwner->AskLevel(&level, &spot, &force);
  SetLevel(level, spot, force);
}

// Asks the second loop only when the first is silent; read marks which of them were really asked.
CKD_EnvironmentSound::LevelStates CKD_EnvironmentSound::ReadLevelStates() const {
  LevelStates v;
  const CKD_Sound* level0 = m_apoSounds[SLOT_LEVEL0];
  const CKD_Sound* level1 = m_apoSounds[SLOT_LEVEL1];
  if (!level0 && !level1) {
    RaceAudio::Report("CKD_EnvironmentSound::IsPlaying", "null sound");
    return v;
  }
  v.read[0] = true;
  v.playing[0] = level0 && level0->IsPlaying();
  if (v.playing[0]) return v;
  v.read[1] = true;
  v.playing[1] = level1 && level1->IsPlaying();
  return v;
}

void CKD_EnvironmentSound::Process(float d, const float* velocity, int32_t dtMs) {
  if (d > m_fMaxDist) {
    if (m_bInRange && m_iPlayCount > 0) m_bLoopsExhausted = true;
    m_bInRange = false;
    // Leaving the range clears the count, so coming back starts with the full number of plays.
    m_iPlayCount = 0;
    if (IsPlaying()) stop();
    return;
  }
  const bool loopsAllow = m_iLoops == kEndlessLoops || (m_iPlayCount < m_iLoops && m_iLoops >= 0) ||
                          (m_iPlayCount > m_iLoops && m_iLoops < 0);
  // The voices' state is read once, and again only after a play.
  LevelStates states = ReadLevelStates();
  if (!states.Any() && m_bEnabled && loopsAllow &&
      (!m_bInRange || m_iLoops == kEndlessLoops || m_iPlayCount > 0)) {
    // The timer grows by dtMs per call: a delay of 500 with steps of 16 is reached after 32 calls
    // (512), and the 33rd starts the sound. A negative delay never starts it.
    if (m_iStartDelay == 0 || (m_iStartDelay > 0 && m_iDelayTimer >= m_iStartDelay)) {
      m_bInRange = true;
      LevelFromOwner();
      // Needed when the owner's level is unchanged and SetLevel started nothing; if it did start
      // the loop, play leaves it running.
      play();
      m_iDelayTimer = 0;
      states = ReadLevelStates();
    } else {
      m_iDelayTimer += dtMs;
    }
  }
  if (states.Any()) {
    const uint32_t starts = m_uStarts;
    LevelFromOwner();
    // A loop or spot started by LevelFromOwner makes the states read earlier stale, so the sounds
    // are then asked afresh.
    const bool statesHold = starts == m_uStarts;
    for (int k = 0; k < 3; ++k) {
      CKD_Sound* s = m_apoSounds[k];
      if (!s) continue;
      CKD_Sound3D* s3 = CKD_Sound3D::From(s);
      if (s3)
        s3->SetVel(velocity[0], velocity[1], velocity[2]);
      else
        UpdateGainByDistance(d);
      // A 3-D sound that was never started (the other level's loop, the
      // spot sound between events) has nothing to update: its update would
      // return at once, so it is not called.
      if (s3 && !s3->IsStarted()) continue;
      // The spot's state is never read in advance, nor is the second loop's when the first was
      // playing; those take the plain update.
      if (statesHold && k < 2 && states.read[k])
        s->UpdateKnowingState(0, states.playing[k]);
      else
        s->Update(0, false);
    }
  }
  const CKD_AudioManager* audio = CKD_AudioManager::GetInstance();
  const CKD_Mixer* mixer = audio ? audio->GetMixer() : nullptr;
  if (m_apoSounds[SLOT_LEVEL0] && mixer && !mixer->IsCategoryEnabled(m_apoSounds[SLOT_LEVEL0]->GetCategory())) pause();
}
