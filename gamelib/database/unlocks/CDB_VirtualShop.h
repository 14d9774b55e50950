// CDB_VirtualShop: the extras shop of "Data\DB_VirtualShop.xml": the
// umbrella pictures, the gallery (race pictures, race videos, videos), the
// 16 cups and the legends section (galleries, pictures, videos), each list
// with its category name; and the list of buyable items, which every
// lockable item with a price joins when it is read.
#pragma once

#include <vector>

#include "gamelib/database/unlocks/CDB_MediaItem.h"
#include "gamelib/database/unlocks/CDB_ShopCups.h"
#include "gamelib/database/unlocks/CDB_ShopSection.h"

class CDB_VirtualShop {
 public:
  CDB_VirtualShop();
  ~CDB_VirtualShop();
  CDB_VirtualShop(const CDB_VirtualShop&) = delete;
  CDB_VirtualShop& operator=(const CDB_VirtualShop&) = delete;
  static CDB_VirtualShop* Instance();

  // The root's "Umbrella", "Gallery", "Cups" and "Mito" sections.
  bool Load(const char* path);
  CDB_ShopCups& GetCups() { return m_oCups; }

  // Buyable items, in the order they were read.
  void AddBuyable(CDB_LockableItem* item);
  CDB_LockableItem* FindBuyable(const SDB_Key& key) const;
  const std::vector<CDB_LockableItem*>& GetBuyables() const { return m_apoBuyable; }
  // The new flag of an item by its item type and index: the legends (2, 3,
  // 4), the umbrella (5), the gallery (6, 7, 8) and the cups (12); any
  // other type nothing.
  void SetItemNew(int32_t itemType, uint32_t index, bool flag);

  CDB_ShopList<CDB_Picture> m_oUmbrella;  // type 5
  CDB_ShopList<CDB_Picture> m_oRacePictures;  // type 6
  CDB_ShopList<CDB_Video> m_oRaceVideos;  // type 7
  CDB_ShopList<CDB_Video> m_oVideos;  // type 8
  CDB_ShopCups m_oCups;  // type 12
  CDB_ShopList<CDB_PictureGallery> m_oLegendGalleries;  // type 2
  CDB_ShopList<CDB_Picture> m_oLegendPictures;  // type 3
  CDB_ShopList<CDB_Video> m_oLegendVideos;  // type 4

 private:
  std::vector<CDB_LockableItem*> m_apoBuyable;
};
