/*
 * Plays one named sound through a fixed set of voice slots. SetName must come before Init, which
 * looks the template up by that name and fills the empty slots with instances. Play takes the
 * first idle slot and enters the sound in the movie's playing list; Stop silences the voices or
 * hands them over, and takes the sound off that list.
 */
#include "libs/plyxplayer/ZSound.h"

#include <cstring>

#include "libs/plyxplayer/ZPlayerSndMng.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "libs/plyxplayer/ZSoundMng.h"
#include "orv/Memory.h"
#include "orv/Report.h"

// The envelope array must come from GMemAlignedAlloc, because it is freed here with the matching
// call.
SKD_ZSoundInfo::~SKD_ZSoundInfo() { ORV::GMemAlignedFree(envelope); }

namespace {
void ZSoundFreeInfo(SKD_ZSoundInfo* info) {
  if (info) ORV::GMemDelete(ORV::gmem, info);
}
}  // namespace

CKD_ZSound::CKD_ZSound(uint16_t id, CKD_ZCharacterMng* characters, CKD_ZSoundMng* sounds)
    : CKD_ZCharacter(id, characters), m_poSounds(sounds) {
  if (m_poSounds) m_poSounds->AddSound(this);
}

CKD_ZSound::~CKD_ZSound() {
  if (m_poSounds) {
    m_poSounds->RemovePlaying(this);
    m_poSounds->RemoveSound(this);
  }
  for (SVoice& v : m_aVoices) {
    if (v.instance) v.instance->Release();
    if (v.ownsInfo) ZSoundFreeInfo(v.info);
    v = SVoice();
  }
  ORV::GMemAlignedFree(m_pszName);
}

bool CKD_ZSound::SetName(const char* name) {
  const size_t length = name ? std::strlen(name) : 0;
  // The copy is made before the old name is freed, so a failed allocation keeps the old name. A
  // null name is stored as an empty string.
  char* copy = static_cast<char*>(ORV::GMemAlignedAlloc(length + 1, 16));
  if (!copy) return false;
  if (length) std::memcpy(copy, name, length);
  copy[length] = 0;
  ORV::GMemAlignedFree(m_pszName);
  m_pszName = copy;
  return true;
}

void CKD_ZSound::Init() {
  if (!m_pszName) ORV::Report("CKD_ZSound::Init: You must set up the name of the sound first!");
  if (!m_poTemplate && m_pszName && m_poSounds) m_poTemplate = m_poSounds->FindTemplate(m_pszName, &m_bMovieTemplate);
  if (m_poTemplate && m_poTemplate->Is3d())
    ORV::Report("CKD_ZSound::Init: The sound in the dictionary is a 3dsound! Plyx player manages only 2d sounds!");
  for (SVoice& v : m_aVoices) {
    // Filled slots are skipped, so a repeated Init only refills slots that Stop emptied or that
    // got no instance before.
    if (v.instance || !m_poTemplate) continue;
    v.instance = m_poTemplate->GetSoundInstance();
    if (!v.instance) {
      ORV::Report("CKD_ZSound::Init: Unable to allocate a sound");
      continue;
    }
    v.instance->SetVolume(1.0f);
    v.instance->SetLooping(false);
    if (v.ownsInfo) ZSoundFreeInfo(v.info);
    v.info = nullptr;
    v.ownsInfo = false;
  }
  CKD_ZCharacter::Init();
  m_iType = kCharSound;
}

bool CKD_ZSound::VoicePlaying(const SVoice& v) { return v.instance && v.instance->IsPlaying(); }

bool CKD_ZSound::IsAnyVoicePlaying() const {
  for (const SVoice& v : m_aVoices)
    if (VoicePlaying(v)) return true;
  return false;
}

void CKD_ZSound::Play(SKD_ZSoundInfo* info, bool owned) {
  int chosen = -1;
  if (!(m_poSounds && m_poSounds->IsMuted())) {
    // A slot without an instance counts as idle. With voices 0 and 1 playing, the loop ends with 2
    // chosen.
    for (int i = 0; i < kVoiceCount && chosen < 0; ++i)
      if (!VoicePlaying(m_aVoices[i])) chosen = i;
  }
  if (chosen < 0) {
    if (owned) ZSoundFreeInfo(info);
    return;
  }
  SVoice& v = m_aVoices[chosen];
  // A slot keeps its last info until it is reused. The pointer test keeps a replay with the same
  // info from freeing what is stored next.
  if (v.ownsInfo && v.info != info) ZSoundFreeInfo(v.info);
  v.info = info;
  v.ownsInfo = owned;
  if (v.instance) {
    v.instance->Update();
    v.instance->Play();
    v.instance->Update();
  }
  if (m_poSounds) m_poSounds->AddPlaying(this);
  m_fPlayTime = 0.0f;
  m_iNextVoice = (m_iNextVoice + 1) % kVoiceCount;
}

void CKD_ZSound::Stop(bool letFinish) {
  CKD_ZPlayerSndMng* player = m_poSounds ? m_poSounds->GetPlayerSounds() : nullptr;
  for (SVoice& v : m_aVoices) {
    if (!v.instance) continue;
    if (letFinish && m_bMovieTemplate && player && v.instance->IsPlaying()) {
      // The movie's library may go with the movie; the player's manager
      // keeps the voice until it is quiet.
      player->AddFinishing(v.instance);
      // The slot gives up ownership here, so the destructor does not release a voice the player's
      // manager now holds.
      v.instance = nullptr;
    } else {
      v.instance->Stop();
    }
  }
  if (m_poSounds) m_poSounds->RemovePlaying(this);
}
