/*
 * Rolls the credits upwards by moving a fixed set of text rows and refilling them from two lists.
 * BuildLists fills the title list and the line list in step, so the test for the end of a pass
 * needs only the titles. Update waits until LayOutRows has found every text placed, then calls
 * Scroll each frame; Scroll shifts the rows, and after a full row height it steps both lists and
 * lets FillTexts show the next entries. Closing the page resets the music selection that Update
 * made.
 */
#include "gamelib/menus/extras/CVOS_ZVTabCredits.h"

#include <cstdio>

#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/unlocks/DB_SpecialAchievement.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"

namespace {

constexpr int32_t kCreditsMusic = 3;

}  // namespace

CVOS_ZVTabCredits::CVOS_ZVTabCredits(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  m_oEmpty.SetId("EMPTY_STRING", 0);
  for (int r = 0; r < kRows; ++r) {
    char name[24];
    std::snprintf(name, sizeof name, "TXT_tit_riga%d", r + 1);
    m_aoTexts[r].SetName(name);
    std::snprintf(name, sizeof name, "TXT_riga%d", r + 1);
    m_aoTexts[kRows + r].SetName(name);
  }
  m_oInfo.SetId("TAB_CREDITS_DESC", 0);
  BuildLists();
}

CVOS_ZVTabCredits::~CVOS_ZVTabCredits() = default;

// Callback of m_oSequence, which is given this page as its context; without a movie or player the
// answer is no.
bool CVOS_ZVTabCredits::DictionaryHas(void* context, const char* key, uint16_t column) {
  auto* self = static_cast<CVOS_ZVTabCredits*>(context);
  CKD_ZPlayer* player = self && self->m_poMovie ? self->m_poMovie->GetPlayer() : nullptr;
  return player && player->HasText(CKD_ZID(key).Get(), column);
}

// Both lists get an entry on every call, the shared empty text where one side has none, so titles
// and lines stay on the same row.
void CVOS_ZVTabCredits::AddRow(const CKD_ZTextEntry* title, const CKD_ZTextEntry* line) {
  // The lists hold pointers; a full list reports and leaves the row out.
  m_oTitles.Add(const_cast<CKD_ZTextEntry*>(title ? title : &m_oEmpty));
  m_oLines.Add(const_cast<CKD_ZTextEntry*>(line ? line : &m_oEmpty));
}

void CVOS_ZVTabCredits::BuildLists() {
  for (int i = 0; i < 4; ++i) AddRow(nullptr, nullptr);
  while (const CKD_ZTextEntry* group = m_oSequence.NextGroup()) {
    // A group of three lines takes five rows: the title, the lines and an empty row.
    AddRow(group, nullptr);
    while (const CKD_ZTextEntry* line = m_oSequence.NextLine()) AddRow(nullptr, line);
    AddRow(nullptr, nullptr);
    m_oSequence.ResetLine();
  }
  for (int i = 0; i < 4; ++i) AddRow(nullptr, nullptr);
  for (CKD_ZItemList* list : {&m_oTitles, &m_oLines}) {
    list->SetIndex(0);
    list->SetFocusRow(0);
  }
}

void CVOS_ZVTabCredits::FillTexts() {
  for (int r = 0; r < kRows; ++r) {
    const auto* title = static_cast<const CKD_ZTextEntry*>(m_oTitles.Get(r, nullptr));
    const auto* line = static_cast<const CKD_ZTextEntry*>(m_oLines.Get(r, nullptr));
    m_aoTexts[r].Assign(title ? *title : m_oEmpty);
    m_aoTexts[kRows + r].Assign(line ? *line : m_oEmpty);
  }
}

bool CVOS_ZVTabCredits::RegisterObj(CKD_ZPlacedObj* object) {
  CVOS_ZView::RegisterObj(object);
  for (CVOS_ZOText& t : m_aoTexts) {
    if (!t.Bind(object)) continue;
    FillTexts();
    return true;
  }
  return false;
}

void CVOS_ZVTabCredits::LayOutRows() {
  // Only once every row is placed: the rows take the first line's place,
  // one row height apart.
  for (const CVOS_ZOText& t : m_aoTexts)
    if (!t.GetPlacedObj()) return;
  m_bLaidOut = true;
  const ORV::GMatrix& first = m_aoTexts[kRows].GetPlacedObj()->GetMatrix();
  // The fraction of the start height is dropped, so rows stand on whole units: from 100.6 row 3
  // gets 100 + 3 * 32 = 196.
  m_fBaseY = static_cast<float>(static_cast<int>(first.GetTranslation().y));
  for (int r = 0; r < kRows; ++r) {
    m_aoRowMatrices[r] = first;
    ORV::GVector3 t = first.GetTranslation();
    t.y = m_fBaseY + kRowHeight * static_cast<float>(r);
    m_aoRowMatrices[r].SetTranslation(t);
  }
}

void CVOS_ZVTabCredits::Scroll(float dt) {
  m_fOffset += kRowHeight * dt;
  if (static_cast<int>(m_fOffset) >= static_cast<int>(kRowHeight)) {
    // Only the whole part is taken off, so the fraction carries into the next row: 31.9 + 0.6
    // gives 32.5, one step and 0.5 left.
    m_fOffset -= static_cast<float>(static_cast<int>(m_fOffset));
    m_oTitles.Next();
    m_oLines.Next();
    FillTexts();
    // Once a pass: the roll's last (empty) row has reached the top.
    if (m_oTitles.GetCurrent() == m_oTitles.GetCount() - 1) {
      ++m_iPasses;
      if (DB_AchievementMng* achievements = DB_AchievementMng::Instance())
        achievements->SpecialEvent(DB_SpecialAchievement::CREDITS);
    }
  }
  for (int r = 0; r < kRows; ++r) {
    // Each frame starts from the stored matrix, so offsets do not add up; the title and the line
    // of a row share it.
    ORV::GMatrix m = m_aoRowMatrices[r];
    ORV::GVector3 t = m.GetTranslation();
    t.y -= m_fOffset;
    m.SetTranslation(t);
    for (CVOS_ZOText* text : {&m_aoTexts[r], &m_aoTexts[kRows + r]})
      if (CKD_ZPlacedObj* o = text->GetPlacedObj()) o->SetMatrix(m);
  }
}

void CVOS_ZVTabCredits::Update(float dt) {
  CVOS_ZView::Update(dt);
  if (!m_bLaidOut) {
    LayOutRows();
    FrontServices().SetMusicSelection(kCreditsMusic);
  }
  if (m_bLaidOut) Scroll(dt);
}

void CVOS_ZVTabCredits::CloseWindow() {
  CVOS_ZView::CloseWindow();
  FrontServices().SetMusicSelection(0);
}

bool CVOS_ZVTabCredits::ShowPcButtons() {
  PcButton(kConfirm).SetActive(false);
  return true;
}

void CVOS_ZVTabCredits::Restart() {
  for (CKD_ZItemList* list : {&m_oTitles, &m_oLines}) {
    // Both lists return to the first row together, else titles would part from their lines.
    list->SetIndex(0);
    list->SetFocusRow(0);
  }
  FillTexts();
}

void CVOS_ZVTabCredits::OnHide() {
  Restart();
  PcButton(kConfirm).SetActive(false);
}

void CVOS_ZVTabCredits::BeginEdit() { PcButton(kConfirm).SetActive(true); }
