// CKD_SoundLib: one sound library: a wave pack and one template per wave,
// in file order. The audio manager creates and shares libraries by name
// and reference count; a library destroys its templates (and with them
// their live instances) when the last reference goes.
#pragma once

#include <cstdint>

class CKD_SoundTemplate;
class CWavePack;

class CKD_SoundLib {
 public:
  explicit CKD_SoundLib(int32_t slot) : m_iSlot(slot) {}
  ~CKD_SoundLib();
  CKD_SoundLib(const CKD_SoundLib&) = delete;
  CKD_SoundLib& operator=(const CKD_SoundLib&) = delete;

  bool LibFileLoad(const char* path, bool report);
  CKD_SoundTemplate* GetSoundTemplate(int index) const;
  // First template whose wave is named so, without regard to case.
  CKD_SoundTemplate* GetTemplateByName(const char* name) const;
  const char* GetName() const;
  int32_t GetTemplateCount() const;
  int32_t GetSlot() const { return m_iSlot; }

 private:
  void BuildTemplates();

  CKD_SoundTemplate* m_poFirst = nullptr;
  int32_t m_iSlot;
  CWavePack* m_poPack = nullptr;
};
