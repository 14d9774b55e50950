/*
 * Maps a window of model rows onto a fixed set of row clips. Init builds the rows and hands each
 * object set its slice of the shared item arrays; placed clips are then bound to the sets by name.
 * A change of model, first row or model content leads to Refresh, which sets each row's state and
 * fills the visible set. Focus asked for before a clip can take it is kept until that clip is
 * placed.
 */
#include "gamelib/menus/toolkit/ZTK_Table.h"

#include <cstdio>

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "orv/Report.h"

ZTK_Table::ZTK_Table(int rows, int textsPerRow, int imagesPerRow, int timesPerRow, bool highlight,
                     bool navigableRows, const char* highlightPrefix, const char* rowPrefix, const char* name) {
  Init(rows, textsPerRow, imagesPerRow, timesPerRow, highlight, navigableRows, highlightPrefix, rowPrefix, name);
}

ZTK_Table::~ZTK_Table() {
  // The model is not owned, and it must still exist here unless SetModel(nullptr) detached it
  // earlier.
  if (m_poModel) m_poModel->RemoveListener(this);
}

bool ZTK_Table::Init(int rows, int textsPerRow, int imagesPerRow, int timesPerRow, bool highlight,
                     bool navigableRows, const char* highlightPrefix, const char* rowPrefix, const char* name) {
  if (rows < 0 || textsPerRow < 0 || timesPerRow < 0 || imagesPerRow < 0) {
    ORV::Report("ZTK_Table::Init: %d rows non gestito!", rows);
    return false;
  }
  const int sets = highlight ? 2 : 1;
  char names[2][CKD_ZCallbackInterface::kNameSize];
  // Every name is checked before anything changes.
  for (int i = 0; i < rows; ++i)
    for (int s = 0; s < sets; ++s) {
      const char* prefix = s ? highlightPrefix : rowPrefix;
      const int n = std::snprintf(names[s], sizeof names[s], "%s%d", prefix ? prefix : "", i);
      // snprintf returns the full length, so a name that would be cut is refused while the table
      // still has its old rows.
      if (n < 0 || n >= static_cast<int>(sizeof names[s])) {
        ORV::Report("ZTK_Table::Init: the row name \"%s%d\" is too long", prefix ? prefix : "", i);
        return false;
      }
    }
  m_iRows = rows;
  m_bInitialised = true;
  m_bHighlight = highlight;
  m_bNavigableRows = navigableRows;
  m_iFirstRow = 0;
  m_iFocusRow = -1;
  m_iTextsPerRow = textsPerRow;
  m_iTimesPerRow = timesPerRow;
  m_iImagesPerRow = imagesPerRow;
  SetName(name);
  // The old rows let go of the old items before these are replaced.
  m_pRows.reset();
  m_pTexts.reset(rows && textsPerRow ? new CVOS_ZOText[rows * textsPerRow * sets] : nullptr);
  m_pImages.reset(rows && imagesPerRow ? new CVOS_ZOBitmap[rows * imagesPerRow * sets] : nullptr);
  m_pImageData.reset(rows && imagesPerRow ? new CVOS_ZOBitmap::CKD_ZOBitmapData[rows * imagesPerRow * sets] : nullptr);
  m_pRows.reset(rows ? new ZTK_TableRow[rows] : nullptr);
  m_ppTimes.reset(rows && timesPerRow ? new ZTK_AbstractObjectSet*[rows * timesPerRow * sets]() : nullptr);
  for (int i = 0; i < rows; ++i) {
    for (int s = 0; s < sets; ++s) {
      ZTK_TableObjectSet& set = s ? m_pRows[i].Highlighted() : m_pRows[i].Normal();
      // Normal sets come first, then the highlighted ones: with 8 rows and 2 texts per row, the
      // highlighted set of row 3 is slice 11 and its texts start at index 22 of 32.
      const int slice = s * rows + i;
      set.SetItems(true, textsPerRow ? &m_pTexts[slice * textsPerRow] : nullptr, textsPerRow,
                   imagesPerRow ? &m_pImages[slice * imagesPerRow] : nullptr,
                   imagesPerRow ? &m_pImageData[slice * imagesPerRow] : nullptr, imagesPerRow,
                   timesPerRow ? &m_ppTimes[slice * timesPerRow] : nullptr, timesPerRow);
      set.SetActive(s == 0);
      if (navigableRows) set.SetNavigable(true);
      std::snprintf(names[s], sizeof names[s], "%s%d", s ? (highlightPrefix ? highlightPrefix : "") : (rowPrefix ? rowPrefix : ""), i);
      set.SetName(names[s]);
    }
    m_pRows[i].SetHasHighlight(highlight);
  }
  return true;
}

bool ZTK_Table::OnPlaceObject(CKD_ZPlacedObj* object) {
  for (int i = 0; i < m_iRows; ++i) {
    ZTK_TableRow& row = m_pRows[i];
    const bool claimed = row.Normal().Bind(object) || (m_bHighlight && row.Highlighted().Bind(object));
    if (!claimed) continue;
    // A focus that FocusRow could not give waits in m_iFocusRow until the row's current set has a
    // clip that takes it; -1 means none is waiting.
    if (i == m_iFocusRow && row.Current().GetPlacedObj() && row.Current().TakeFocus()) m_iFocusRow = -1;
    return true;
  }
  return false;
}

void ZTK_Table::OnEvent(IObject* sender, int32_t kind, int32_t /*data*/) {
  if (sender == m_poModel && kind == ZTK_ListModel::kModelChanged) Refresh();
}

void ZTK_Table::SetModel(ZTK_ListModel* model) {
  if (m_poModel) m_poModel->RemoveListener(this);
  m_poModel = model;
  if (model) model->AddListener(this);
  // With a null model Refresh returns at once, so the rows keep what they last showed.
  Refresh();
}

void ZTK_Table::SetTextName(int column, const char* name) {
  for (int i = 0; i < m_iRows; ++i) {
    m_pRows[i].Normal().SetTextName(column, name);
    if (m_bHighlight) m_pRows[i].Highlighted().SetTextName(column, name);
  }
}

void ZTK_Table::SetImageName(int column, const char* name) {
  for (int i = 0; i < m_iRows; ++i) {
    m_pRows[i].Normal().SetImageName(column, name);
    if (m_bHighlight) m_pRows[i].Highlighted().SetImageName(column, name);
  }
}

void ZTK_Table::SetTimeItems(int column, ZTK_AbstractObjectSet** items) {
  if (!items) return;
  for (int i = 0; i < m_iRows; ++i) {
    m_pRows[i].Normal().SetTimeItem(column, items[i]);
    if (m_bHighlight) m_pRows[i].Highlighted().SetTimeItem(column, items[m_iRows + i]);
  }
}

void ZTK_Table::SetFirstRow(int row) {
  m_iFirstRow = row;
  Refresh();
}

void ZTK_Table::ShowRow(int clip, int row, int last) {
  ZTK_TableRow& r = m_pRows[clip];
  // An empty model has last -1, which hides every clip; a negative first row hides the leading
  // ones.
  if (row < 0 || row > last) {
    r.SetState(ZTK_TableRow::kNoRow);
    return;
  }
  // The state must be set before the fill, because Current picks the set by it. A style that is
  // neither of the two shown states fills nothing.
  r.SetState(m_poModel->GetItemStyle(row));
  if (r.GetState() == ZTK_TableRow::kShowNormal || r.GetState() == ZTK_TableRow::kShowHighlight)
    r.Current().FillFromModel(row, m_poModel);
}

void ZTK_Table::Refresh() {
  if (!m_poModel) return;
  const int last = m_poModel->GetLast();
  for (int j = 0; j < m_iRows; ++j) ShowRow(j, m_iFirstRow + j, last);
}

// Refills the set each clip already uses without reading the item style again, so a changed style
// or a clip that was hidden needs Refresh or RefreshRow.
void ZTK_Table::RefreshColumn(int column, void (ZTK_AbstractObjectSet::*fill)(int, int, ZTK_ListModel*)) {
  if (!m_poModel) return;
  const int last = m_poModel->GetLast();
  for (int j = 0; j < m_iRows; ++j) {
    const int row = m_iFirstRow + j;
    if (row > last) {
      m_pRows[j].SetState(ZTK_TableRow::kNoRow);
      continue;
    }
    (m_pRows[j].Current().*fill)(column, row, m_poModel);
  }
}

void ZTK_Table::RefreshTextColumn(int column) { RefreshColumn(column, &ZTK_AbstractObjectSet::FillText); }

void ZTK_Table::RefreshImageColumn(int column) { RefreshColumn(column, &ZTK_AbstractObjectSet::FillImage); }

void ZTK_Table::RefreshTimeColumn(int column) { RefreshColumn(column, &ZTK_AbstractObjectSet::FillTime); }

void ZTK_Table::RefreshRow(int row) {
  // The argument is a model row: with first row 10 and 8 clips, row 12 is clip 2, while row 18
  // falls outside and is ignored.
  const int clip = row - m_iFirstRow;
  if (!m_poModel || clip < 0 || clip >= m_iRows) return;
  ShowRow(clip, row, m_poModel->GetLast());
}

void ZTK_Table::FocusRow(int clip) {
  if (!m_bNavigableRows || !m_poModel || m_poModel->GetLast() < 0 || clip < 0 || clip >= m_iRows) return;
  if (clip > m_poModel->GetLast()) return;
  ZTK_AbstractObjectSet& set = m_pRows[clip].Current();
  // If the set has no clip yet or cannot take the focus, the clip number is kept for OnPlaceObject
  // to try again.
  if (set.GetPlacedObj() && set.TakeFocus()) return;
  m_iFocusRow = clip;
}

// Changes the sets only; the table's own flag, which FocusRow tests, stays as Init set it.
void ZTK_Table::SetRowsNavigable(bool navigable) {
  for (int i = 0; i < m_iRows; ++i) {
    m_pRows[i].Normal().SetNavigable(navigable);
    if (m_bHighlight) m_pRows[i].Highlighted().SetNavigable(navigable);
  }
}
