// CKD_ZText: a static text character of a movie (its text records: a key of
// the movie's dictionary each, with a font, colour, offset and height). It
// draws nothing itself; its records and box serve measurement and the
// focus geometry of navigation.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZRenderString.h"

class CKD_ZFont;
class CKD_ZTextDictionary;

struct SKD_ZTextRecord {
  CKD_ZTextDictionary* dictionary = nullptr;
  uint32_t textId = 0;
  const char16_t* text = nullptr;  // resolved when the record was read (column 0)
  CKD_ZFont* font = nullptr;       // one reference
  int16_t xOffset = 0;
  int16_t yOffset = 0;
  uint32_t colour = 0xFFFFFFFFu;
  uint16_t height = 0;
};

class CKD_ZText : public CKD_ZCharacter {
 public:
  CKD_ZText(uint16_t id, CKD_ZCharacterMng* manager);
  ~CKD_ZText() override;

  void CreateTextRecords(unsigned count);
  // Null (reported) before the records exist or past their end.
  SKD_ZTextRecord* GetTextRecords(unsigned index);
  unsigned GetTextRecordCount() const { return static_cast<unsigned>(m_records.size()); }
  void SetBox(const SKD_ZTextBox& box) { m_oBox = box; }
  const SKD_ZTextBox& GetBox() const { return m_oBox; }
  void SetMatrix(const ORV::GMatrix& matrix) { m_oMatrix = matrix; }
  const ORV::GMatrix& GetMatrix() const { return m_oMatrix; }
  // Records take the new dictionary and look their strings up again.
  void ReloadTexts(CKD_ZTextDictionary* dictionary) override;

  using CKD_ZCharacter::GetMiddlePoint;
  using CKD_ZCharacter::Intersection;
  bool Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                    ORV::GVector2* hit) override;
  bool GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) override;

 private:
  SKD_ZTextBox m_oBox;
  ORV::GMatrix m_oMatrix{ORV::IdentityFlag};
  bool m_bRecordsSet = false;
  std::vector<SKD_ZTextRecord> m_records;
};
