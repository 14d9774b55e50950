/*
 * Tracks the sounds and sound libraries of one movie. Libraries are loaded and unloaded through
 * the player's manager; the sounds form a list linked through the sounds themselves, and those
 * started are also held in an array. Step advances the play times of the sounds in that array and
 * IsBusy reads them. A sound that falls silent by itself stays in the array until it is stopped or
 * destroyed.
 */
#include "libs/plyxplayer/ZSoundMng.h"

#include <cstring>

#include "libs/plyxplayer/ZPlayerSndMng.h"
#include "libs/plyxplayer/ZSound.h"
#include "libs/plyxplayer/ZSoundLibrary.h"
#include "orv/Report.h"

CKD_ZSoundMng::CKD_ZSoundMng(CKD_ZFlashFile* movie, CKD_ZPlayerSndMng* player) : m_poMovie(movie), m_poPlayer(player) {}

CKD_ZSoundMng::~CKD_ZSoundMng() {
  UnloadAll();
  // Sounds outliving the list (the character manager destroys them) must
  // not reach back into it.
  for (CKD_ZSound* s = m_poFirst; s;) {
    CKD_ZSound* next = s->GetNextInMovie();
    s->SetNextInMovie(nullptr);
    s = next;
  }
  m_poFirst = nullptr;
}

void CKD_ZSoundMng::LoadLibrary(const char* name, int flag) {
  if (!name || !m_poPlayer) return;
  for (SSlot& s : m_aSlots) {
    if (s.loaded && s.library && s.library->GetName() && std::strcmp(s.library->GetName(), name) == 0) {
      m_poPlayer->LoadMovieLibrary(name, flag);  // one more count on the shared library
      return;
    }
  }
  // The first free slot takes the library, and a failed load leaves it free for the next call.
  // With every slot loaded, nothing happens.
  for (SSlot& s : m_aSlots) {
    if (s.library && s.loaded) continue;
    s.library = m_poPlayer->LoadMovieLibrary(name, flag);
    s.loaded = s.library != nullptr;
    return;
  }
}

void CKD_ZSoundMng::UnloadAll() {
  for (SSlot& s : m_aSlots) {
    if (!s.loaded) continue;
    // The player unloads by its own slot index, so the library is looked up there by name first.
    const int slot = (m_poPlayer && s.library && s.library->GetName())
                         ? m_poPlayer->FindLibrary(s.library->GetName(), true)
                         : -1;
    if (slot < 0)
      ORV::Report("CKD_ZSoundMng::UnloadAll: Library not loaded or alredy destroied!");
    else
      m_poPlayer->UnloadLibrary(slot, true);
    s = SSlot();
  }
}

IKD_ZSoundTemplate* CKD_ZSoundMng::FindTemplate(const char* soundName, bool* movieOwned) {
  // Cleared first, so a common template and a failed lookup both report false. CKD_ZSound::Stop
  // relies on this flag when it decides which voices to hand over.
  if (movieOwned) *movieOwned = false;
  for (SSlot& s : m_aSlots) {
    if (!s.loaded || !s.library) continue;
    if (IKD_ZSoundTemplate* t = s.library->FindTemplate(soundName)) {
      if (movieOwned) *movieOwned = true;
      return t;
    }
  }
  return m_poPlayer ? m_poPlayer->FindCommonTemplate(soundName) : nullptr;
}

void CKD_ZSoundMng::AddSound(CKD_ZSound* sound) {
  if (!sound) return;
  // The walk below ends at a null link. The sound must not be in the list yet, or the list would
  // close into a loop.
  sound->SetNextInMovie(nullptr);
  if (!m_poFirst) {
    m_poFirst = sound;
    return;
  }
  CKD_ZSound* last = m_poFirst;
  while (last->GetNextInMovie()) last = last->GetNextInMovie();
  last->SetNextInMovie(sound);
}

void CKD_ZSoundMng::RemoveSound(CKD_ZSound* sound) {
  if (m_poFirst == sound) {
    m_poFirst = sound->GetNextInMovie();
  } else {
    for (CKD_ZSound* s = m_poFirst; s; s = s->GetNextInMovie()) {
      if (s->GetNextInMovie() == sound) {
        s->SetNextInMovie(sound->GetNextInMovie());
        break;
      }
    }
  }
  sound->SetNextInMovie(nullptr);
}

void CKD_ZSoundMng::AddPlaying(CKD_ZSound* sound) {
  // Each sound is held once, so Step adds dt to its play time only once per call.
  for (unsigned i = 0; i < m_oPlaying.size(); ++i)
    if (m_oPlaying[i] == sound) return;
  m_oPlaying.push_back(sound);
}

void CKD_ZSoundMng::RemovePlaying(CKD_ZSound* sound) {
  for (unsigned i = 0; i < m_oPlaying.size(); ++i) {
    if (m_oPlaying[i] != sound) continue;
    // Later entries move down one place to keep the start order: A, B, C without B becomes A, C.
    for (unsigned j = i + 1; j < m_oPlaying.size(); ++j) m_oPlaying[j - 1] = m_oPlaying[j];
    m_oPlaying.pop_back();
    return;
  }
}

void CKD_ZSoundMng::StopAll(bool letFinish) {
  // Walks the linked list and not the playing array, because Stop removes the sound from that
  // array.
  for (CKD_ZSound* s = m_poFirst; s; s = s->GetNextInMovie()) s->Stop(letFinish);
}

void CKD_ZSoundMng::Step(float dt) {
  for (unsigned i = 0; i < m_oPlaying.size(); ++i) m_oPlaying[i]->Step(dt);
}

bool CKD_ZSoundMng::IsBusy() const {
  if (m_bHold) return true;
  for (unsigned i = 0; i < m_oPlaying.size(); ++i) {
    const CKD_ZSound* s = m_oPlaying[i];
    const float t = s->GetPlayTime();
    // A sound just started holds the page even when silent: with the default of 0.5, a play time
    // of 0.3 is busy, while at 0.5 only the voices count.
    if (t > 0.0f && t < m_fMinTime) return true;
    if (s->IsAnyVoicePlaying()) return true;
  }
  return false;
}

void CKD_ZSoundMng::SetStreamFormat(const uint8_t values[6]) {
  for (int i = 0; i < 6; ++i) m_auStreamFormat[i] = values[i];
}
