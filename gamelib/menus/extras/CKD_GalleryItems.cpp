/*
 * Lists the extras shop's media for the gallery and keeps the choice the gallery passes on to its
 * viewers. KD_GalleryItems builds a new vector on each call, but the item and file pointers in it
 * still refer to the shop's own data. The selection is a single object shared by all callers of
 * KD_GallerySelection, so whoever opens a viewer has to fill it first.
 */
#include "gamelib/menus/extras/CKD_GalleryItems.h"

#include <cstring>

#include "gamelib/database/unlocks/CDB_MediaItem.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/menus/extras/ExtrasState.h"

namespace {

// One gallery row per shop item; `file` names the item's picture or movie.
template <class T, class Field>
void AddItems(std::vector<SKD_GalleryItem>& out, const CDB_ShopList<T>& list, Field file) {
  // Exactly one row is added per list index, with no filtering; the sponsor car case relies on
  // this.
  for (uint32_t i = 0; i < list.m_uCount; ++i) {
    T* p = list.Get(i);
    SKD_GalleryItem item;
    item.item = p;
    item.kind = p->m_iItemType;
    item.file = p->*file;
    item.title = p->m_oText;
    out.push_back(item);
  }
}

template <class T>
void AddPictures(std::vector<SKD_GalleryItem>& out, const CDB_ShopList<T>& list) {
  AddItems(out, list, &T::m_pcTexture);
}

void AddVideos(std::vector<SKD_GalleryItem>& out, const CDB_ShopList<CDB_Video>& list) {
  AddItems(out, list, &CDB_Video::m_pcMovie);
}

}  // namespace

std::vector<SKD_GalleryItem> KD_GalleryItems(int32_t category) {
  std::vector<SKD_GalleryItem> out;
  CDB_VirtualShop* shop = CDB_VirtualShop::Instance();
  if (!shop) return out;
  switch (category) {
    case ExtrasState::kSponsorCar:
      AddPictures(out, shop->m_oLegendGalleries);
      // Index i means the same car in both lists only because out was empty before AddPictures and
      // gained one row per item.
      for (uint32_t i = 0; i < out.size(); ++i) out[i].second = shop->m_oLegendGalleries.Get(i)->m_oExtraDescription;
      break;
    case ExtrasState::kSponsorPictures:
      AddPictures(out, shop->m_oLegendPictures);
      break;
    case ExtrasState::kSponsorVideos:
      AddVideos(out, shop->m_oLegendVideos);
      break;
    case ExtrasState::kRacePictures:
      AddPictures(out, shop->m_oRacePictures);
      break;
    case ExtrasState::kUmbrellaGirls:
      AddPictures(out, shop->m_oUmbrella);
      break;
    case ExtrasState::kVideos:
      // The race videos, then the shop's other videos: the extras menu has
      // one videos button for both lists.
      AddVideos(out, shop->m_oRaceVideos);
      AddVideos(out, shop->m_oVideos);
      break;
    case ExtrasState::kCups: {
      CDB_ShopCups& cups = shop->GetCups();
      // The cups sit in a fixed array, so the loop is bound by the array size as well as by the
      // reported count.
      for (uint32_t i = 0; i < cups.GetCount() && i < CDB_ShopCups::kCups; ++i) {
        CDB_Cup* c = &cups.m_aoCups[i];
        SKD_GalleryItem item;
        item.item = c;
        item.kind = c->m_iItemType;
        item.file = c->m_pcTexture;
        item.title = c->m_oText;
        out.push_back(item);
      }
      break;
    }
    default:
      break;
  }
  return out;
}

const std::string& SKD_GallerySelection::SelectedPicture() const {
  // Static, so that the reference returned for a bad index stays valid. With three pictures, index
  // 2 gives the last one, while -1 and 3 give this empty string.
  static const std::string kNone;
  return selected >= 0 && static_cast<size_t>(selected) < pictures.size() ? pictures[static_cast<size_t>(selected)]
                                                                           : kNone;
}

SKD_GallerySelection& KD_GallerySelection() {
  static SKD_GallerySelection selection;
  return selection;
}

bool KD_IsPlainMediaName(const char* name) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  // A name of 48 characters passes and one of 49 does not.
  if (n == 0 || n > 48) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    // Spelled-out ranges do not depend on the locale. Dots, slashes, spaces and bytes outside
    // ASCII all fail, so a name with an extension or a path is refused.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}
