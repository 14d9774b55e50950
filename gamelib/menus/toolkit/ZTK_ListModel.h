// ZTK_ListModel: what a list shows, apart from how it is shown. For a row
// index a model answers the row's texts, images and times and its display style, which row indices exist and how to step
// from one to the next. Tables and switches read a model and redraw when
// it notifies its listeners with kModelChanged; the owner of a model calls
// NotifyListeners(kModelChanged, 0) whenever its content changes.
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"
#include "libs/genericlib/IObject.h"

class CKD_ZTextEntry;
class ZTK_TimeModel;

// Maps a display column to a model column; -1 shows nothing there.
class IKD_ZColumnMap {
 public:
  virtual ~IKD_ZColumnMap() {}
  virtual int Map(int displayColumn) const = 0;
};

class ZTK_ListModel : public IObject {
 public:
  static constexpr int32_t kModelChanged = 0xABCABC;
  enum eStyle { kNormalStyle = 0, kHighlightStyle = 5 };

  virtual int GetItemStyle(int /*row*/) { return kNormalStyle; }
  virtual int GetTextColumnCount() { return 0; }
  virtual int GetImageColumnCount() { return 0; }
  virtual int GetTimeColumnCount() { return 0; }
  virtual int GetFirst() { return 0; }
  // Negative: the model is empty.
  virtual int GetLast() { return 0; }
  virtual int Next(int row) { return row == GetLast() ? row : row + 1; }
  virtual int Prev(int row) { return row == GetFirst() ? row : row - 1; }
  virtual bool GetItemText(int /*row*/, int /*column*/, CKD_ZTextEntry& /*text*/) { return false; }
  // On true the item names the picture to show.
  virtual bool GetItemImage(int /*row*/, int /*column*/, CVOS_ZOBitmap::CKD_ZOBitmapData& /*image*/) {
    return false;
  }
  virtual ZTK_TimeModel* GetItemTime(int /*row*/, int /*column*/) { return nullptr; }

  bool GetMappedItemText(int row, int displayColumn, CKD_ZTextEntry& text);
  bool GetMappedItemImage(int row, int displayColumn, CVOS_ZOBitmap::CKD_ZOBitmapData& image);
  void SetTextColumnMap(const IKD_ZColumnMap* map) { m_poTextMap = map; }
  void SetImageColumnMap(const IKD_ZColumnMap* map) { m_poImageMap = map; }
  bool IsEmpty() { return GetLast() < 0; }
  // The notification tables refresh on.
  void NotifyChanged() { NotifyListeners(kModelChanged, 0); }

 private:
  const IKD_ZColumnMap* m_poTextMap = nullptr;
  const IKD_ZColumnMap* m_poImageMap = nullptr;
};
