/*
 * Queues requests for one engine stream voice and applies them later from Update. The request
 * methods take a free record from the command array, link it at the tail and return;
 * DeQueueCommands then works on the head, and FreeHead gives the record back. File names wait in
 * slots of their own, as a command carries only the slot's index. SetFreq, SetCategory and
 * SetSongGain bypass the queue and act at once. Without regular calls to Update nothing is
 * attached or played.
 */
#include "libs/sound/CKD_SoundStream.h"

#include <cstring>

#include "engine/runtime/Sound.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/XSoundStream.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/SoundReport.h"

namespace {
// The text itself is the free mark, with no separate flag, so the constructor writes it into every
// slot before AttachStream can search them.
constexpr const char* kStreamFreeSlot = "INVALID";
}

CKD_SoundStream::CKD_SoundStream(const char* name, bool, bool clock) : CKD_ISoundObject(KD_SOUNDOBJ_STREAM) {
  if (name && std::strlen(name) >= kNameField) SoundLib::Report("CKD_SoundStream", "too long name");
  if (clock) SoundLib::Report("CKD_SoundStream", "position clock not supported");
  for (auto& slot : m_aszFileSlots) std::strcpy(slot, kStreamFreeSlot);
}

// Warns if a command record is still in use. An owner that no longer needs its requests calls
// DropCommands first, as CKD_StreamPlayer does.
CKD_SoundStream::~CKD_SoundStream() {
  Detach();
  bool pending = false;
  for (auto& c : m_aCommands) pending = pending || c.m_iTag != KD_STREAM_FREE;
  if (pending) SoundLib::Report("CKD_SoundStream", "Warning, deleting stream queue with command still present");
}

// Takes the first free record and links it at the tail. Order lives in the links alone, so a
// record's place in the array says nothing about its turn. The caller fills in the parameter
// afterwards and must expect null when all records are in use.
StreamCommand* CKD_SoundStream::Enqueue(int32_t tag) {
  StreamCommand* record = nullptr;
  for (auto& c : m_aCommands)
    if (c.m_iTag == KD_STREAM_FREE) {
      record = &c;
      break;
    }
  if (!record) {
    SoundLib::Report("CKD_SoundStream", "Stream Command Pool Overflow! ");
    SoundLib::Report("CKD_SoundStream", "Enqueue Stream Command Overflow! ");
    return nullptr;
  }
  record->m_poNext = nullptr;
  record->m_poPrev = m_poTail;
  if (m_poTail && m_poHead)
    m_poTail->m_poNext = record;
  else
    m_poHead = record;
  m_poTail = record;
  record->m_iTag = KD_STREAM_NOP;
  record->m_uParam.m_poWave = nullptr;
  record->m_bFlag = false;
  record->m_iTag = tag;
  return record;
}

void CKD_SoundStream::EnqueuePlain(int32_t tag) {
  // Only tags that need no parameter pass here; EnqueueValue does the same check for those that
  // carry a float.
  if (tag != KD_STREAM_PLAY && tag != KD_STREAM_STOP && tag != KD_STREAM_PAUSE) {
    SoundLib::Report("CKD_SoundStream", "wrong tag enqueued");
    return;
  }
  Enqueue(tag);
}

void CKD_SoundStream::EnqueueValue(int32_t tag, float value) {
  if (tag != KD_STREAM_SETGAIN && tag != KD_STREAM_SETCURSORPOS && tag != KD_STREAM_SETFREQ) {
    SoundLib::Report("CKD_SoundStream", "wrong tag enqueued");
    return;
  }
  if (StreamCommand* c = Enqueue(tag)) c->m_uParam.m_fValue = value;
}

void CKD_SoundStream::Play() { EnqueuePlain(KD_STREAM_PLAY); }
void CKD_SoundStream::Stop() { EnqueuePlain(KD_STREAM_STOP); }
void CKD_SoundStream::Pause() { EnqueuePlain(KD_STREAM_PAUSE); }
void CKD_SoundStream::SetGain(float gain) { EnqueueValue(KD_STREAM_SETGAIN, gain); }
void CKD_SoundStream::SetCursorPos(float seconds) { EnqueueValue(KD_STREAM_SETCURSORPOS, seconds); }
void CKD_SoundStream::SetFreqQueued(float pitch) { EnqueueValue(KD_STREAM_SETFREQ, pitch); }

void CKD_SoundStream::SetLooping(bool loop) {
  if (StreamCommand* c = Enqueue(KD_STREAM_SETLOOPING)) c->m_bFlag = loop;
}

void CKD_SoundStream::AttachStream(const char* fileName, bool) {
  // A null name travels as the text "NULL", which DeQueueCommands turns into a plain detach. It
  // takes up a slot like a real name, so at most 10 attach requests of either kind can wait at
  // once.
  const char* name = fileName ? fileName : "NULL";
  int slot = -1;
  for (int i = 0; i < kFileSlots && slot < 0; ++i)
    if (SoundLib::SameName(m_aszFileSlots[i], kStreamFreeSlot)) slot = i;
  if (slot < 0) {
    SoundLib::Report("CKD_SoundStream", "File Names Overflow! ");
    return;
  }
  // A name the slot cannot hold is refused whole rather than cut.
  if (std::strlen(name) >= kNameField) {
    SoundLib::Report("CKD_SoundStream", "too long filename");
    return;
  }
  // The record is claimed before the name is copied, so a full queue leaves the slot free.
  StreamCommand* c = Enqueue(KD_STREAM_ATTACH);
  if (!c) return;
  std::strcpy(m_aszFileSlots[slot], name);
  c->m_uParam.m_iSlot = slot;
}

// Only the pointer is queued, so the wave must still exist when a later Update carries the command
// out. A null wave just detaches.
void CKD_SoundStream::AttachWave(const ORV::CXWave* wave, bool) {
  if (StreamCommand* c = Enqueue(KD_STREAM_ATTACHWAVE)) c->m_uParam.m_poWave = wave;
}

void CKD_SoundStream::SetFreq(float pitch) {
  if (CKD_AudioManager::IsNoAudio()) return;
  if (!m_poVoice) {
    SoundLib::Report("CKD_SoundStream::SetFreq", "null stream: setting gain now will crash");
    return;
  }
  m_poVoice->SetPitch(pitch);
}

void CKD_SoundStream::SetCategory(int32_t category) {
  if (category < 0 || category > 7) {
    SoundLib::Report("CKD_SoundStream::SetCategory", "invalid category");
    return;
  }
  m_iCategory = category;
}

int32_t CKD_SoundStream::GetState() const {
  if (!m_poVoice || CKD_AudioManager::IsNoAudio()) return 0;
  const ORV::eSoundStatus status = m_poVoice->GetStatus();
  if (status == ORV::eSoundStatus_Paused) return 1;
  return status;
}

bool CKD_SoundStream::IsPlaying() const {
  return m_poVoice && !CKD_AudioManager::IsNoAudio() && m_poVoice->GetStatus() == ORV::eSoundStatus_Playing;
}

bool CKD_SoundStream::IsPaused() const {
  return m_poVoice && !CKD_AudioManager::IsNoAudio() && m_poVoice->GetStatus() == ORV::eSoundStatus_Paused;
}

float CKD_SoundStream::GetVolume() const { return m_poVoice ? m_poVoice->GetVolume() : 0.0f; }

int CKD_SoundStream::GetQueuedCount() const {
  int n = 0;
  for (const StreamCommand* c = m_poHead; c; c = c->m_poNext) ++n;
  return n;
}

// Gives 1 when there is no manager or mixer, which leaves the volume unchanged. ApplyGain ignores
// the category's on/off switch; the write at the end of Update respects it and gets 0 for a
// category that is off.
float CKD_SoundStream::CategoryGain(bool respectEnabled) const {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  CKD_Mixer* mixer = manager ? manager->GetMixer() : nullptr;
  if (!mixer) return 1.0f;
  if (respectEnabled && !mixer->IsCategoryEnabled(m_iCategory)) return 0.0f;
  return mixer->GetCategoryGain(m_iCategory);
}

void CKD_SoundStream::ApplyGain(float gain) {
  // Stored before the test for playing, so that Update can use it once the voice plays. The volume
  // is a product: gain 0.8, category gain 0.5 and song gain 0.5 give 0.2.
  m_fGain = gain;
  if (!IsPlaying()) return;
  const float v = gain * CategoryGain(false) * m_fSongGain;
  if (v != m_poVoice->GetVolume()) m_poVoice->SetVolume(v);
}

void CKD_SoundStream::Detach() {
  if (!m_poVoice) return;
  m_poVoice->Stop();
  m_poVoice->Terminate();
  m_poVoice->Release();
  m_poVoice = nullptr;
}

void CKD_SoundStream::AttachFile(const char* name) {
  // The name is tried before the old voice is let go: one that doesn't fit leaves that voice
  // attached.
  if (!SoundLib::CopyName(m_szFileName, kNameField, name)) {
    SoundLib::Report("CKD_SoundStream", "too long name");
    return;
  }
  Detach();
  if (CKD_AudioManager::IsNoAudio()) return;
  m_poVoice = ORV::CSoundManager::Create(ORV::CXSoundStream::kClassId);
  // If the file can't be opened the stream has no voice, and a Play queued behind this attach
  // fails and is retried until it is discarded.
  if (m_poVoice && !m_poVoice->InitializeFromFile(name)) {
    SoundLib::Report("CKD_SoundStream", "could not open %s", name);
    m_poVoice->Release();
    m_poVoice = nullptr;
  }
}

void CKD_SoundStream::AttachEngineWave(const ORV::CXWave* wave) {
  Detach();
  if (!wave || CKD_AudioManager::IsNoAudio()) return;
  m_poVoice = ORV::CSoundManager::Create(ORV::CXSoundStream::kClassId);
  if (m_poVoice && !m_poVoice->Initialize(const_cast<ORV::CXWave*>(wave))) {
    m_poVoice->Release();
    m_poVoice = nullptr;
  }
}

// Needs a non-empty queue, as the head is read without a test. The reset returns the record to the
// pool and relies on a default StreamCommand being tagged KD_STREAM_FREE, the tag Enqueue looks
// for.
void CKD_SoundStream::FreeHead() {
  StreamCommand* c = m_poHead;
  m_poHead = c->m_poNext;
  if (m_poHead)
    m_poHead->m_poPrev = nullptr;
  else
    m_poTail = nullptr;
  *c = StreamCommand{};
}

// Tries the head command once. True means it was carried out and removed, or the queue was empty;
// false leaves it at the head, so nothing behind it can overtake it.
bool CKD_SoundStream::DeQueueCommands() {
  StreamCommand* c = m_poHead;
  if (!c) return true;
  const bool voice = m_poVoice != nullptr;
  const bool live = !CKD_AudioManager::IsNoAudio();
  switch (c->m_iTag) {
    case KD_STREAM_NOP:
      SoundLib::Report("CKD_SoundStream", "NOP was found in queue");
      break;
    case KD_STREAM_PLAY:
      if (!voice) return false;
      if (live) m_poVoice->Play();
      break;
    case KD_STREAM_STOP:
      if (!voice) return false;
      if (live) m_poVoice->Stop();
      break;
    case KD_STREAM_PAUSE:
      if (!voice) return false;
      if (live) m_poVoice->Pause();
      break;
    case KD_STREAM_SETGAIN:
      // A voice that has ended takes the gain for its next play: a gain
      // waiting for it would hold up the next song's requests.
      if (!voice) return false;
      ApplyGain(c->m_uParam.m_fValue);
      break;
    case KD_STREAM_SETCURSORPOS:
      // Waits for a playing voice, then only records the position; the voice itself isn't touched.
      if (!IsPlaying()) return false;
      m_fCursor = c->m_uParam.m_fValue;
      break;
    case KD_STREAM_SETLOOPING:
      if (!voice) return false;
      if (live) m_poVoice->SetLoop(c->m_bFlag);
      break;
    case KD_STREAM_SETFREQ:
      if (!IsPlaying()) return false;
      m_poVoice->SetPitch(c->m_uParam.m_fValue);
      break;
    case KD_STREAM_ATTACH: {
      const int slot = c->m_uParam.m_iSlot;
      if (slot < 0 || slot >= kFileSlots) return false;
      if (SoundLib::SameName(m_aszFileSlots[slot], "NULL"))
        Detach();
      else
        AttachFile(m_aszFileSlots[slot]);
      // Freed only now, because AttachFile reads the name straight from the slot.
      std::strcpy(m_aszFileSlots[slot], kStreamFreeSlot);
      break;
    }
    case KD_STREAM_ATTACHWAVE:
      AttachEngineWave(c->m_uParam.m_poWave);
      break;
    default:
      SoundLib::Report("CKD_SoundStream", "Impossible!!");
      return false;
  }
  FreeHead();
  return true;
}

// A request given up frees its file-name slot with it.
void CKD_SoundStream::FreeQueuedHead() {
  // The range is checked again because a command with a bad slot index is never carried out and
  // ends up here.
  if (m_poHead->m_iTag == KD_STREAM_ATTACH && m_poHead->m_uParam.m_iSlot >= 0 &&
      m_poHead->m_uParam.m_iSlot < kFileSlots)
    std::strcpy(m_aszFileSlots[m_poHead->m_uParam.m_iSlot], kStreamFreeSlot);
  FreeHead();
}

void CKD_SoundStream::DropCommands() {
  while (m_poHead) FreeQueuedHead();
  m_iFailures = 0;
}

// Runs commands until the queue is empty or its head can't be carried out. Starting from a failure
// count of 0, a blocked head is tried four times in the first Update and once in each later one,
// so the twelfth failure, which discards it, falls in the ninth Update. Only a success or
// DropCommands clears the count.
void CKD_SoundStream::Update(uint32_t) {
  while (m_poHead) {
    if (DeQueueCommands()) {
      if (m_iFailures > 0) SoundLib::Report("CKD_SoundStream", "Dequeue success at the end!");
      m_iFailures = 0;
      continue;
    }
    ++m_iFailures;
    if (m_iFailures <= kRetriesAtOnce) continue;
    if (m_iFailures >= kDiscardAfter) {
      FreeQueuedHead();
    }
    break;
  }
  if (CKD_AudioManager::IsNoAudio() || !IsPlaying()) return;
  // Recomputed on every call, so a change of category gain, category switch or song gain is heard
  // without a new command. The voice is written only when the result differs.
  const float v = m_fGain * CategoryGain(true) * m_fSongGain;
  if (v != m_poVoice->GetVolume()) m_poVoice->SetVolume(v);
}
