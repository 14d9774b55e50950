/*
 * Fills and shows a box of three rider rows and an event text. Rows can be given data before the
 * movie places their objects: ViewRegisterObj binds each object as it comes, and BindRow then
 * reapplies the row's state from IsFilled.
 */
#include "gamelib/hud/pages/CVOS_ZHighlightBox.h"

#include <cstdio>

CVOS_ZHighlightBox::CVOS_ZHighlightBox(const char* clip) : CKD_ZPlugin(clip) {
  for (int i = 0; i < kRows; ++i) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "MOV_pos%d", i + 1);
    m_aoRows[i].SetName(name);
    m_aoRows[i].FillEmpty();
  }
  m_oEvent.SetTextMode(2);
  m_oEvent.SetId("EMPTY_STRING", 0);
}

bool CVOS_ZHighlightBox::CGrid::OnPlaceObject(CKD_ZPlacedObj* object) { return m_poBox->BindRow(object); }

bool CVOS_ZHighlightBox::BindRow(CKD_ZPlacedObj* object) {
  for (CKD_ZVGOStartingGridItem& row : m_aoRows) {
    if (!row.Bind(object)) continue;
    // The row's look follows what the page last gave it.
    row.SetActive(row.IsFilled());
    row.SetVisible(row.IsFilled());
    return true;
  }
  return false;
}

bool CVOS_ZHighlightBox::ViewRegisterObj(CKD_ZPlacedObj* object) {
  return m_oGrid.Bind(object) || BindRow(object) || m_oBand.Bind(object) || m_oEvent.Bind(object);
}

void CVOS_ZHighlightBox::Show(bool shown) {
  m_bShown = shown;
  GetInterface().SetVisible(shown);
  GetInterface().SetActive(shown);
}

void CVOS_ZHighlightBox::FillRow(int row, const char16_t* rider, int32_t place) {
  if (row < 0 || row >= kRows) return;
  // The negative time keeps the row's time text hidden.
  m_aoRows[row].Fill(rider, place, -1.0f);
  m_aoRows[row].SetVisible(true);
}

void CVOS_ZHighlightBox::EmptyRow(int row) {
  if (row < 0 || row >= kRows) return;
  m_aoRows[row].FillEmpty();
  m_aoRows[row].SetVisible(false);
}

// Columns are limited before the 16-bit cast so that none wraps: 70000 becomes 65534, where a bare
// cast would give 4464, and a negative column becomes 65535.
void CVOS_ZHighlightBox::SetEventText(int32_t column) {
  // A column the key lacks shows the dictionary's missing-text marker.
  m_oEvent.SetId("HIGHLIGHTS_EVENTS", static_cast<uint16_t>(column < 0 ? 0xFFFF : (column > 0xFFFE ? 0xFFFE : column)));
  m_oEvent.SetActive(true);
  m_oBand.SetActive(true);
}

void CVOS_ZHighlightBox::ClearEventText() {
  m_oEvent.SetId("EMPTY_STRING", 0);
  m_oEvent.SetActive(false);
  m_oBand.SetActive(false);
}
