// ZTK_Table: rows of a list model shown in a fixed number of row clips
// inside one table clip ("<row prefix><i>", and "<highlight prefix><i>" for
// the highlighted looks). Row clip j shows model row first row + j; a clip
// with no model row behind it hides. The table listens to its model and
// refreshes when the model reports a change; nothing is filled per frame.
#pragma once

#include <memory>

#include "gamelib/menus/toolkit/ZTK_TableRow.h"
#include "libs/genericlib/IObject.h"

class ZTK_ListModel;

class ZTK_Table : public CKD_ZMovieInterface, public IObject {
 public:
  ZTK_Table() = default;
  ZTK_Table(int rows, int textsPerRow, int imagesPerRow, int timesPerRow, bool highlight, bool navigableRows,
            const char* highlightPrefix, const char* rowPrefix, const char* name);
  ~ZTK_Table() override;

  // False (reported) when a row name does not fit an instance name.
  bool Init(int rows, int textsPerRow, int imagesPerRow, int timesPerRow, bool highlight, bool navigableRows,
            const char* highlightPrefix, const char* rowPrefix, const char* name);

  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* sender, int32_t kind, int32_t data) override;

  virtual void Refresh();
  virtual void RefreshTextColumn(int column);
  virtual void RefreshImageColumn(int column);
  virtual void RefreshTimeColumn(int column);
  virtual void RefreshRow(int row);

  void SetModel(ZTK_ListModel* model);
  ZTK_ListModel* GetModel() const { return m_poModel; }
  void SetTextName(int column, const char* name);
  void SetImageName(int column, const char* name);
  // Row count items for the normal sets, then as many for the highlighted.
  void SetTimeItems(int column, ZTK_AbstractObjectSet** items);
  void SetFirstRow(int row);
  int GetFirstRow() const { return m_iFirstRow; }
  void FocusRow(int clip);
  void SetRowsNavigable(bool navigable);
  int GetRowCount() const { return m_iRows; }
  ZTK_TableRow* GetRow(int clip) { return clip >= 0 && clip < m_iRows ? &m_pRows[clip] : nullptr; }

 private:
  void ShowRow(int clip, int row, int last);
  // One column of every shown row filled again by fill (a row past the
  // model's last shows no row).
  void RefreshColumn(int column, void (ZTK_AbstractObjectSet::*fill)(int, int, ZTK_ListModel*));

  int m_iRows = 0;
  int m_iFirstRow = 0;
  ZTK_ListModel* m_poModel = nullptr;
  std::unique_ptr<ZTK_TableRow[]> m_pRows;
  bool m_bInitialised = false;
  bool m_bHighlight = false;
  bool m_bNavigableRows = false;
  int m_iFocusRow = -1;
  int m_iTextsPerRow = 0, m_iImagesPerRow = 0, m_iTimesPerRow = 0;
  // The picture items outlive the images that show them.
  std::unique_ptr<CVOS_ZOBitmap::CKD_ZOBitmapData[]> m_pImageData;
  std::unique_ptr<CVOS_ZOBitmap[]> m_pImages;
  std::unique_ptr<CVOS_ZOText[]> m_pTexts;
  std::unique_ptr<ZTK_AbstractObjectSet*[]> m_ppTimes;
};
