// Fixed lists whose row r shows column r of one dictionary key: the game
// styles (five, six with a custom style), the weather conditions (sunny,
// wet, cloudy, rainy, random) and the tyres (dry rows show columns 0 to 2,
// wet rows columns 3 and 4).
#pragma once

#include "gamelib/menus/toolkit/ZTK_ListModel.h"
#include "libs/plyxplayer/ZTextEntry.h"

class ZTK_KeyColumnListModel : public ZTK_ListModel {
 public:
  ZTK_KeyColumnListModel(const char* key, int rows, int firstColumn = 0)
      : m_pszKey(key), m_iRows(rows), m_iFirstColumn(firstColumn) {}
  int GetTextColumnCount() override { return 1; }
  int GetLast() override { return m_iRows - 1; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override {
    if (column != 0 || row < 0 || row >= m_iRows) return false;
    text.SetId(m_pszKey, static_cast<uint16_t>(m_iFirstColumn + row));
    return true;
  }

 protected:
  const char* m_pszKey;
  int m_iRows;
  int m_iFirstColumn;
};

class ZTK_GameStyleListModel : public ZTK_KeyColumnListModel {
 public:
  ZTK_GameStyleListModel() : ZTK_KeyColumnListModel("REALISM_STYLE", 5) {}
  void SetCustom(bool custom) { m_iRows = custom ? 6 : 5; }
};

class ZTK_WeatherSelectionListModel : public ZTK_KeyColumnListModel {
 public:
  ZTK_WeatherSelectionListModel() : ZTK_KeyColumnListModel("WEATHER_CONDITION", 5) {}
};

class ZTK_TireListModel : public ZTK_KeyColumnListModel {
 public:
  // Wet is fixed at construction: the current race's weather is wet or rainy.
  explicit ZTK_TireListModel(bool wet) : ZTK_KeyColumnListModel("TIRE_TYPE", wet ? 2 : 3, wet ? 3 : 0) {}
  // From the race manager's current race (dry without one).
  ZTK_TireListModel() : ZTK_TireListModel(IsCurrentRaceWet()) {}
  static bool IsCurrentRaceWet();
};
