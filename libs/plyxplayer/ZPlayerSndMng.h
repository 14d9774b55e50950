// CKD_ZPlayerSndMng: the menu player's sound manager. It loads the common
// menu library at start-up, keeps the list of libraries that movies may
// load ("Sfx\List.xml"), shares libraries between movies by reference
// count (ten movie slots, ten common slots), and each frame updates the
// sounds that were left to finish when their movie stopped them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IKD_ZSoundInstance;
class IKD_ZSoundLib;
class IKD_ZSoundTemplate;

class CKD_ZPlayerSndMng {
 public:
  static constexpr int kSlots = 10;
  static constexpr int kFinishing = 5;

  CKD_ZPlayerSndMng() = default;
  ~CKD_ZPlayerSndMng();
  CKD_ZPlayerSndMng(const CKD_ZPlayerSndMng&) = delete;
  CKD_ZPlayerSndMng& operator=(const CKD_ZPlayerSndMng&) = delete;

  // Reads the list of movie libraries (root "DictionaryList", one child
  // per library with its "name"); false when the file cannot be read.
  bool LoadFileList(const char* fileName);
  // The same list given directly (tools, tests).
  void SetFileList(const std::vector<std::string>& names);
  bool IsInFileList(const char* path) const;
  const std::vector<std::string>& GetFileList() const { return m_oFileList; }

  IKD_ZSoundLib* LoadLibrary(const char* name, int flag);       // common slots
  IKD_ZSoundLib* LoadMovieLibrary(const char* name, int flag);  // movie slots, listed names only
  void UnloadLibrary(int slot, bool movie);
  int FindLibrary(const char* name, bool movie) const;
  int GetCount(int slot, bool movie) const { return Slots(movie)[slot % kSlots].count; }
  IKD_ZSoundTemplate* FindCommonTemplate(const char* soundName);

  // A movie's sound left to finish: updated each frame, released once quiet.
  void AddFinishing(IKD_ZSoundInstance* instance);
  void Frame();

 private:
  struct SSlot {
    IKD_ZSoundLib* library = nullptr;
    int count = 0;
  };
  const SSlot* Slots(bool movie) const { return movie ? m_aMovie : m_aCommon; }
  SSlot* Slots(bool movie) { return movie ? m_aMovie : m_aCommon; }
  IKD_ZSoundLib* Load(const char* name, int flag, bool movie);

  SSlot m_aMovie[kSlots];
  SSlot m_aCommon[kSlots];
  std::vector<std::string> m_oFileList;
  IKD_ZSoundInstance* m_apFinishing[kFinishing] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};
