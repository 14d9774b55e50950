// CVOS_ZVTabCredits: the credits roll. The groups and lines of the global
// credits dictionary (titles "C_MAIN<g>", lines the columns of
// "C_GROUP<g>_<l>", see CKD_ZTextSequence) fill two item lists, a title
// column and a line column, four empty rows before and after and one
// after each group; 25 rows of texts ("TXT_tit_riga1".."25" over
// "TXT_riga1".."25") show them and move up 32 units a second, stepping
// the lists one row on each time a row has passed, in an endless loop. The
// end of each pass completes the credits' special achievement.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/extras/CKD_ZTextSequence.h"
#include "gamelib/menus/toolkit/CKD_ZItemList.h"
#include "orv/GMatrix.h"

class CVOS_ZVTabCredits : public CVOS_ZView {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCapacity = 408;
  static constexpr float kRowHeight = 32.0f;  // units, and units a second

  explicit CVOS_ZVTabCredits(CKD_ZFlashFile* movie);
  ~CVOS_ZVTabCredits() override;

  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void CloseWindow() override;
  // The tab-page operations a container would call.
  virtual bool ShowPcButtons();
  virtual void OnHide();
  virtual void BeginEdit();

  CVOS_ZOText& TitleRow(int row) { return m_aoTexts[Clamp(row)]; }
  CVOS_ZOText& LineRow(int row) { return m_aoTexts[kRows + Clamp(row)]; }
  const CKD_ZItemList& Titles() const { return m_oTitles; }
  const CKD_ZItemList& Lines() const { return m_oLines; }
  bool IsLaidOut() const { return m_bLaidOut; }
  float GetOffset() const { return m_fOffset; }
  int GetPasses() const { return m_iPasses; }

 protected:
  void Restart();

 private:
  static int Clamp(int row) { return row < 0 ? 0 : (row >= kRows ? kRows - 1 : row); }
  static bool DictionaryHas(void* context, const char* key, uint16_t column);
  void BuildLists();
  void AddRow(const CKD_ZTextEntry* title, const CKD_ZTextEntry* line);
  void LayOutRows();
  void Scroll(float dt);
  void FillTexts();

  CKD_ZItemList m_oTitles{kRows, true, kCapacity};
  CKD_ZItemList m_oLines{kRows, true, kCapacity};
  CKD_ZTextSequence m_oSequence{&DictionaryHas, this};
  ORV::GMatrix m_aoRowMatrices[kRows];
  float m_fBaseY = 0.0f;
  float m_fOffset = 0.0f;
  bool m_bLaidOut = false;
  int m_iPasses = 0;
  CVOS_ZOText m_aoTexts[2 * kRows];
  CKD_ZTextEntry m_oEmpty;
};
