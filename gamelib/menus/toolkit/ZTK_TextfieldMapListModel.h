// ZTK_TextfieldMapListModel: texts under key bytes (0-255), listed in key
// order. Screens fill it by writing the entries GetEntry hands them.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "libs/plyxplayer/ZTextEntry.h"

class ZTK_TextfieldMapListModel : public ZTK_ListModel {
 public:
  ZTK_TextfieldMapListModel() = default;
  ZTK_TextfieldMapListModel(const ZTK_TextfieldMapListModel&) = delete;
  ZTK_TextfieldMapListModel& operator=(const ZTK_TextfieldMapListModel&) = delete;

  int GetTextColumnCount() override { return 1; }
  int GetFirst() override { return m_uCount ? m_aEntries[0].key : -1; }
  int GetLast() override { return m_uCount ? m_aEntries[m_uCount - 1].key : -1; }
  int Next(int key) override;
  int Prev(int key) override;
  bool GetItemText(int key, int column, CKD_ZTextEntry& text) override;

  // The entry of key, inserted empty at its place when missing.
  CKD_ZTextEntry& GetEntry(uint8_t key);
  bool Has(uint8_t key) const { return Find(key) >= 0; }
  unsigned GetCount() const { return m_uCount; }
  void Clear();
  void CopyFrom(const ZTK_TextfieldMapListModel& other);

 private:
  struct SEntry {
    uint8_t key = 0;
    CKD_ZTextEntry text;
  };
  int Find(int key) const;
  // First index whose key is not below key.
  unsigned LowerBound(int key) const;

  SEntry m_aEntries[256];
  unsigned m_uCount = 0;
};
