/*
 * Makes playable sounds for one wave and keeps a list of those alive. GetSoundInstance creates a
 * 2-D or 3-D sound, gives it the template's settings and enters it through AddSound; DeleteSound,
 * DeleteAllSounds and the destructor take sounds out and delete them. The lists come from a shared
 * pool, which must exist before the first instance is added and outlive the templates that hold a
 * list.
 */
#include "libs/sound/CKD_SoundTemplate.h"

#include <new>

#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_Sound2D.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/SoundReport.h"
#include "libs/sound/WaveRecord.h"

namespace {
SKD_ListPool<CKD_Sound*> g_oSoundTemplatePool{};
bool g_bSoundTemplatePoolMade = false;

CKD_Sound* NewSoundOfKind(bool is3D) {
  if (is3D) return new (std::nothrow) CKD_Sound3D();
  return new (std::nothrow) CKD_Sound2D();
}
}  // namespace

bool CKD_SoundTemplate::AllocStaticResources() {
  // Later calls do nothing once the pool exists; after a failed Create the flag stays false and
  // the next call tries again.
  if (g_bSoundTemplatePoolMade) return true;
  g_bSoundTemplatePoolMade = g_oSoundTemplatePool.Create(kPoolLists, kPoolEntries);
  return g_bSoundTemplatePoolMade;
}

void CKD_SoundTemplate::FreeStaticResources() {
  g_oSoundTemplatePool.Destroy();
  g_bSoundTemplatePoolMade = false;
}

uint32_t CKD_SoundTemplate::FreePoolEntries() { return g_oSoundTemplatePool.FreeNodeCount(); }

// The sounds go first, since the list is needed to find them; then the list returns to the pool
// for another template.
CKD_SoundTemplate::~CKD_SoundTemplate() {
  DeleteAllSounds();
  if (m_poInstances && g_bSoundTemplatePoolMade) FreePooledList(&g_oSoundTemplatePool, m_poInstances);
  m_poInstances = nullptr;
}

CKD_Sound* CKD_SoundTemplate::GetSoundInstance() {
  // A template without a wave yields a 2-D sound.
  const bool is3D = m_poWave && m_poWave->m_b3D;
  CKD_Sound* sound = NewSoundOfKind(is3D);
  if (!sound) return nullptr;
  sound->SetCategory(m_iCategory);
  sound->SetPriority(m_fPriority);
  sound->SetWaveFromTemplate(m_poWave);
  sound->SetAttenuator(m_fAttenuator);
  if (!AddSound(sound, true)) {
    delete sound;
    return nullptr;
  }
  return sound;
}

// On false the caller still owns the sound and must delete it, as GetSoundInstance does. The
// report flag covers only a missing list; a failed PushBack is reported regardless.
bool CKD_SoundTemplate::AddSound(CKD_Sound* sound, bool report) {
  if (!sound) return false;
  sound->SetTemplate(this);
  if (!m_poInstances) {
    m_poInstances = g_bSoundTemplatePoolMade ? AllocPooledList(&g_oSoundTemplatePool) : nullptr;
    if (!m_poInstances) {
      if (report) SoundLib::Report("CKD_SoundTemplate::AddSound", "no free instance list");
      return false;
    }
  }
  if (!m_poInstances->PushBack(sound)) {
    SoundLib::Report("CKD_SoundTemplate::AddSound", "Out of memory2!");
    return false;
  }
  return true;
}

void CKD_SoundTemplate::DeleteSound(CKD_Sound* sound) {
  if (!sound) return;
  // Unlinked before deletion, so the list never holds a pointer to a deleted sound.
  if (m_poInstances) m_poInstances->Remove(sound);
  delete sound;
}

// Takes the first node again and again, as each removal changes the head. The emptied list stays
// with the template.
void CKD_SoundTemplate::DeleteAllSounds() {
  if (!m_poInstances) return;
  while (m_poInstances->m_poFirst) {
    CKD_Sound* sound = m_poInstances->m_poFirst->m_oPayload;
    m_poInstances->RemoveNode(m_poInstances->m_poFirst);
    delete sound;
  }
}

void CKD_SoundTemplate::SetAttenuator(float attenuator) {
  if (attenuator < 0.0f || attenuator > 1.0f) SoundLib::Report("CKD_SoundTemplate::SetAttenuator", "wrong attenuator");
  m_fAttenuator = attenuator;
  // Written to the wave record as well, since SetWave reads the setting back from there.
  if (m_poWave) m_poWave->m_fAttenuator = attenuator;
}

void CKD_SoundTemplate::SetCategory(int32_t category) {
  m_iCategory = category;
  CKD_Mixer::NoteChange();  // its sounds follow this category's switch
  if (m_poWave) m_poWave->m_iCategory = category;
}

bool CKD_SoundTemplate::IsCategoryEnabled() const {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  CKD_Mixer* mixer = manager ? manager->GetMixer() : nullptr;
  // Without a mixer every category counts as enabled.
  return !mixer || mixer->IsCategoryEnabled(m_iCategory);
}

const char* CKD_SoundTemplate::GetName() const { return m_poWave ? m_poWave->m_sResourceName.c_str() : nullptr; }

// Takes attenuator and category from the record; a null wave unbinds and leaves both as they were.
// The temporary sound never enters the instance list, so it uses no pool entry.
void CKD_SoundTemplate::SetWave(WaveRecord* wave) {
  m_poWave = wave;
  if (!wave) return;
  SetAttenuator(wave->m_fAttenuator);
  SetCategory(wave->m_iCategory);
  if (CKD_AudioManager::IsNoAudio()) return;
  if (CKD_Sound* warm = NewSoundOfKind(wave->m_b3D)) {
    warm->SetWaveFromTemplate(wave);
    delete warm;
  }
}
