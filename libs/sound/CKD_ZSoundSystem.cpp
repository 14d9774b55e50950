/*
 * Wraps the audio manager's libraries, templates and sounds in view objects behind the IKD_ZSound
 * interfaces. CreateSoundLib gives a library view, its FindTemplate a template view, and that
 * one's GetSoundInstance an instance view around a real sound. The views of one library share an
 * SLibRecord, which counts the manager references taken. Giving back a library view only queues a
 * drop; Settle passes it to the manager once no instance of that library is left. So both
 * DestroySoundLib and an instance's Release end in Settle, whichever comes last.
 */
#include "libs/sound/CKD_ZSoundSystem.h"

#include <algorithm>
#include <new>
#include <string>

#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Sound.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/SoundReport.h"
#include "libs/sound/WaveRecord.h"

// One audio-manager library as this system holds it: the manager
// references taken (one per view ever created and not yet settled), those
// views' give-backs waiting for the instances to come home, and the
// template views, which live as long as the library so that a template
// pointer kept by a menu sound never outlives what it wraps.
struct CKD_ZSoundSystem::SLibRecord {
  CKD_SoundLib* lib = nullptr;
  // Equals the number of live library views plus pendingDrops, so the destructor can return
  // everything still owed from this count alone.
  int managerRefs = 0;
  int pendingDrops = 0;
  std::vector<CLibView*> views;
  std::vector<CInstanceView*> instances;
  std::vector<std::unique_ptr<CTemplateView>> templates;
};

class CKD_ZSoundSystem::CInstanceView : public IKD_ZSoundInstance {
 public:
  CInstanceView(CKD_ZSoundSystem* system, SLibRecord* record, CKD_Sound* sound)
      : m_poSystem(system), m_poRecord(record), m_poSound(sound) {}

  int Play() override { return m_poSound ? m_poSound->Play() : 0; }
  void Stop() override {
    if (m_poSound) m_poSound->Stop();
  }
  // The view leaves the list before Settle runs, because Settle waits for an empty list. Settle
  // may erase the record, so nothing reads it afterwards. An orphaned view skips all this and only
  // deletes itself.
  void Release() override {
    if (m_poSound) m_poSound->Release();
    m_poSound = nullptr;
    if (m_poSystem && m_poRecord) {
      auto& list = m_poRecord->instances;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      m_poSystem->Settle(m_poRecord);
    }
    delete this;
  }
  void SetLooping(bool loop) override {
    if (m_poSound) m_poSound->SetLooping(loop);
  }
  // The gain reaches the voice with the sound's update (category gain x
  // gain x attenuator), so the update runs at once.
  void SetVolume(float volume) override {
    if (!m_poSound) return;
    m_poSound->SetGain(std::clamp(volume, 0.0f, 1.0f), true);
    m_poSound->Update(0, false);
  }
  bool IsPlaying() override { return m_poSound && m_poSound->IsPlaying(); }
  void Update() override {
    if (m_poSound) m_poSound->Update(0, false);
  }

  // The system is going: the sound goes with its library.
  void Orphan() {
    m_poSystem = nullptr;
    m_poRecord = nullptr;
    m_poSound = nullptr;
  }
  CKD_Sound* GetSound() const { return m_poSound; }

 private:
  ~CInstanceView() override = default;

  CKD_ZSoundSystem* m_poSystem;
  SLibRecord* m_poRecord;
  CKD_Sound* m_poSound;
};

class CKD_ZSoundSystem::CTemplateView : public IKD_ZSoundTemplate {
 public:
  CTemplateView(CKD_ZSoundSystem* system, SLibRecord* record, CKD_SoundTemplate* t)
      : m_poSystem(system), m_poRecord(record), m_poTemplate(t) {}

  IKD_ZSoundInstance* GetSoundInstance() override {
    CKD_Sound* sound = m_poTemplate->GetSoundInstance();
    if (!sound) return nullptr;
    CInstanceView* view = new (std::nothrow) CInstanceView(m_poSystem, m_poRecord, sound);
    if (!view) {
      sound->Release();
      return nullptr;
    }
    // From here until its Release, this instance holds back every queued drop of the library,
    // whichever library view it came from.
    m_poRecord->instances.push_back(view);
    return view;
  }
  bool Is3d() const override {
    const WaveRecord* wave = m_poTemplate->GetWave();
    return wave && wave->m_b3D;
  }
  CKD_SoundTemplate* GetTemplate() const { return m_poTemplate; }

 private:
  CKD_ZSoundSystem* m_poSystem;
  SLibRecord* m_poRecord;
  CKD_SoundTemplate* m_poTemplate;
};

class CKD_ZSoundSystem::CLibView : public IKD_ZSoundLib {
 public:
  CLibView(CKD_ZSoundSystem* system, SLibRecord* record, const char* name)
      : m_poSystem(system), m_poRecord(record), m_sName(name) {}

  const char* GetName() const override { return m_sName.c_str(); }
  IKD_ZSoundTemplate* FindTemplate(const char* soundName) override {
    if (!m_poRecord || !soundName) return nullptr;
    CKD_SoundTemplate* t = m_poRecord->lib->GetTemplateByName(soundName);
    if (!t) return nullptr;
    // One view per template: repeated lookups return the same pointer, and it stays valid as the
    // vector grows because the vector holds only the owning pointers.
    for (const auto& view : m_poRecord->templates)
      if (view->GetTemplate() == t) return view.get();
    auto view = std::unique_ptr<CTemplateView>(new (std::nothrow) CTemplateView(m_poSystem, m_poRecord, t));
    if (!view) return nullptr;
    m_poRecord->templates.push_back(std::move(view));
    return m_poRecord->templates.back().get();
  }
  SLibRecord* GetRecord() const { return m_poRecord; }
  void Orphan() { m_poRecord = nullptr; }

 private:
  CKD_ZSoundSystem* m_poSystem;
  SLibRecord* m_poRecord;
  std::string m_sName;
};

CKD_ZSoundSystem::CKD_ZSoundSystem() = default;

// Sounds are released before their library's references go back. This calls the sound's own
// Release rather than the view's, which would change the instance list during the loop and delete
// a view its holder still has. Orphaned views outlive the system: their calls do nothing, and the
// holder's Release frees them.
CKD_ZSoundSystem::~CKD_ZSoundSystem() {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  for (auto& record : m_oRecords) {
    for (CInstanceView* i : record->instances) {
      // Released here, so the library's destruction below finds it gone.
      if (CKD_Sound* sound = i->GetSound()) sound->Release();
      i->Orphan();
    }
    for (CLibView* v : record->views) delete v;
    if (manager)
      for (int i = 0; i < record->managerRefs; ++i) manager->DestroySoundLib(record->lib);
  }
  m_oRecords.clear();
}

int CKD_ZSoundSystem::GetLiveInstanceCount() const {
  size_t count = 0;
  for (const auto& record : m_oRecords) count += record->instances.size();
  return static_cast<int>(count);
}

// Creating the same library twice leads to the same record. A new record starts with no
// references, so the caller must add one or have Settle remove it.
CKD_ZSoundSystem::SLibRecord* CKD_ZSoundSystem::RecordOf(CKD_SoundLib* lib) {
  for (auto& record : m_oRecords)
    if (record->lib == lib) return record.get();
  auto record = std::unique_ptr<SLibRecord>(new (std::nothrow) SLibRecord());
  if (!record) return nullptr;
  record->lib = lib;
  m_oRecords.push_back(std::move(record));
  return m_oRecords.back().get();
}

IKD_ZSoundLib* CKD_ZSoundSystem::CreateSoundLib(const char* name, int flag) {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  if (!manager || !name) return nullptr;
  CKD_SoundLib* lib = manager->CreateSoundLib(name, flag != 0, false);
  if (!lib) return nullptr;
  SLibRecord* record = RecordOf(lib);
  CLibView* view = record ? new (std::nothrow) CLibView(this, record, name) : nullptr;
  if (!view) {
    manager->DestroySoundLib(lib);
    // The reference just taken has gone back already. A count of 0 means the record was made by
    // this very call, so Settle erases it; a record with earlier references stays.
    if (record && record->managerRefs == 0) Settle(record);
    return nullptr;
  }
  ++record->managerRefs;
  record->views.push_back(view);
  return view;
}

void CKD_ZSoundSystem::DestroySoundLib(IKD_ZSoundLib* library) {
  if (!library) return;
  // Only views this system made are given back; anything else is reported.
  for (auto& record : m_oRecords) {
    auto& views = record->views;
    auto it = std::find(views.begin(), views.end(), library);
    if (it == views.end()) continue;
    views.erase(it);
    delete static_cast<CLibView*>(library);
    ++record->pendingDrops;
    // Settle may erase this record from m_oRecords, the vector being looped over, so the function
    // has to return right after it.
    Settle(record.get());
    return;
  }
  SoundLib::Report("CKD_ZSoundSystem::DestroySoundLib", "unknown library");
}

// Example: a library created twice has managerRefs 2. Destroying one view while an instance plays
// queues a drop and stops at the first line. When the instance is released, the loop returns one
// reference, leaving 1, and the record stays. Destroying the second view brings the count to 0 and
// erases the record.
void CKD_ZSoundSystem::Settle(SLibRecord* record) {
  if (!record || !record->instances.empty()) return;
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  for (; record->pendingDrops > 0; --record->pendingDrops, --record->managerRefs)
    if (manager) manager->DestroySoundLib(record->lib);
  if (record->managerRefs > 0) return;
  // Erasing the record also destroys its template views, so template pointers from this library
  // and record itself are invalid from here on.
  m_oRecords.erase(std::remove_if(m_oRecords.begin(), m_oRecords.end(),
                                  [record](const std::unique_ptr<SLibRecord>& r) { return r.get() == record; }),
                   m_oRecords.end());
}
