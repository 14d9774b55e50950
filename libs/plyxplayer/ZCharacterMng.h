// CKD_ZCharacterMng: a movie's table of characters by identifier. The
// file's header says how many identifiers the file defines; each of those
// has its own slot (identifier - 1), and 100 extra slots take characters
// that views make at run time. Characters no instance uses wait in the
// garbage list until CollectGarbage or ReleaseAll destroys them.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZExportAssets.h"

class CKD_ZCharacter;
class CKD_ZFlashFile;
class CKD_ZGarbage;

class CKD_ZCharacterMng {
 public:
  static constexpr uint32_t kExtraSlots = 100;

  explicit CKD_ZCharacterMng(CKD_ZFlashFile* movie = nullptr) : m_poMovie(movie) {}
  ~CKD_ZCharacterMng();
  CKD_ZCharacterMng(const CKD_ZCharacterMng&) = delete;
  CKD_ZCharacterMng& operator=(const CKD_ZCharacterMng&) = delete;

  // False (and reported) when the character could not be listed: identifier
  // 0, a file-defined slot already taken, or no free extra slot. The caller
  // then destroys the character.
  bool AddCharacter(CKD_ZCharacter* character);
  CKD_ZCharacter* GetCharacter(uint16_t id) const;
  // The same without the reports, for definition readers that ask first.
  CKD_ZCharacter* FindCharacter(uint16_t id) const;
  bool Holds(const CKD_ZCharacter* character) const;
  void ReleaseAll();
  // Destroys the characters waiting in the garbage list.
  void CollectGarbage();
  // Taken only before the table exists.
  void SetNFlashDefinedChars(uint16_t count);
  uint16_t GetNFlashDefinedChars() const { return m_uFileDefined; }
  CKD_ZExportAssets& GetExportAssets() { return m_oExports; }
  CKD_ZFlashFile* GetMovie() const { return m_poMovie; }

  void EnterGarbage(CKD_ZGarbage* node);
  void LeaveGarbage(CKD_ZGarbage* node);
  uint32_t GetGarbageCount() const;

 private:
  void Unlist(CKD_ZCharacter* character);

  CKD_ZFlashFile* m_poMovie;
  CKD_ZCharacter** m_ppTable = nullptr;
  uint16_t m_uFileDefined = 0;
  uint32_t m_uExtra = kExtraSlots;
  CKD_ZExportAssets m_oExports;
  CKD_ZGarbage* m_poGarbageHead = nullptr;
  CKD_ZGarbage* m_poGarbageTail = nullptr;
};
