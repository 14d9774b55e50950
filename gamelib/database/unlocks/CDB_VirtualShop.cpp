/*
 * Loads the extras shop from one XML document and keeps the list of items that can be bought. Load
 * sends each section to its lists, whose items read themselves; a priced, buyable item then calls
 * back into AddBuyable while Load is still running. The buyable list therefore mixes items from
 * these lists with lockable items read elsewhere.
 */
#include "gamelib/database/unlocks/CDB_VirtualShop.h"

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"

namespace {
CDB_VirtualShop* s_poVirtualShop = nullptr;

// The category names of a section: child name -> list.
void ReadCategories(CKD_AbsXmlElement* names, const char16_t* const* tags, CDB_TextEntry* const* out, int n) {
  // Each child is tried against the tags in turn, and out[i] receives the text of tags[i], so both
  // arrays must keep the same order.
  for (CKD_AbsXmlElement* c = DB::FirstElement(names); c; c = DB::NextElement(c))
    for (int i = 0; i < n; ++i)
      if (DB::ReadText(out[i], c, tags[i])) break;
}
}  // namespace

CDB_VirtualShop::CDB_VirtualShop() {
  s_poVirtualShop = this;
  // Registration happens in the constructor because items look the shop up through this slot while
  // they are being read.
  DB::RegisterManager(DB::SLOT_VIRTUAL_SHOP, this);
}

CDB_VirtualShop::~CDB_VirtualShop() {
  DB::UnregisterManager(DB::SLOT_VIRTUAL_SHOP, this);
  if (s_poVirtualShop == this) s_poVirtualShop = nullptr;
}

CDB_VirtualShop* CDB_VirtualShop::Instance() { return s_poVirtualShop; }

bool CDB_VirtualShop::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* s = DB::FirstElement(DB::RootOf(doc)); s; s = DB::NextElement(s)) {
    if (DB::NameIs(s, u"Cups")) {
      m_oCups.ReadXML(s);
      continue;
    }
    // The names are found before the lists are read, so "CategoryNames" may stand anywhere in its
    // section. If there are several, the last one is used.
    CKD_AbsXmlElement* names = nullptr;
    for (CKD_AbsXmlElement* c = DB::FirstElement(s); c; c = DB::NextElement(c))
      if (DB::NameIs(c, u"CategoryNames")) names = c;
    if (DB::NameIs(s, u"Umbrella")) {
      m_oUmbrella.Read(s, u"Picture", ITEM_UMBRELLA_PICTURE);
      static const char16_t* const kTags[] = {u"Pictures"};
      CDB_TextEntry* const out[] = {&m_oUmbrella.m_oCategory};
      ReadCategories(names, kTags, out, 1);
    } else if (DB::NameIs(s, u"Gallery")) {
      m_oRacePictures.Read(s, u"RacePicture", ITEM_RACE_PICTURE);
      m_oRaceVideos.Read(s, u"RaceVideo", ITEM_RACE_VIDEO);
      m_oVideos.Read(s, u"Video", ITEM_VIDEO);
      static const char16_t* const kTags[] = {u"RacePictures", u"RaceVideos", u"Videos"};
      CDB_TextEntry* const out[] = {&m_oRacePictures.m_oCategory, &m_oRaceVideos.m_oCategory, &m_oVideos.m_oCategory};
      ReadCategories(names, kTags, out, 3);
    } else if (DB::NameIs(s, u"Mito")) {
      // Tags repeat between sections: "Picture" here gives type 3 but type 5 under "Umbrella", and
      // "Gallery" is an item here but a section at the root. The section test must come first.
      m_oLegendGalleries.Read(s, u"Gallery", ITEM_LEGENDS_GALLERY);
      m_oLegendPictures.Read(s, u"Picture", ITEM_LEGENDS_PICTURE);
      m_oLegendVideos.Read(s, u"Video", ITEM_LEGENDS_VIDEO);
      static const char16_t* const kTags[] = {u"Galleries", u"Pictures", u"Videos"};
      CDB_TextEntry* const out[] = {&m_oLegendGalleries.m_oCategory, &m_oLegendPictures.m_oCategory,
                                    &m_oLegendVideos.m_oCategory};
      ReadCategories(names, kTags, out, 3);
    }
  }
  DB::CloseDocument(doc);
  // True means that the document opened; a section absent from it leaves its lists untouched.
  return true;
}

// Keeps a borrowed pointer and compares addresses, not keys, so the same object enters once while
// two objects with equal keys both enter.
void CDB_VirtualShop::AddBuyable(CDB_LockableItem* item) {
  if (!item) return;
  for (CDB_LockableItem* b : m_apoBuyable)
    if (b == item) return;
  m_apoBuyable.push_back(item);
}

// With equal keys the item read first wins; null means that no buyable item has the key.
CDB_LockableItem* CDB_VirtualShop::FindBuyable(const SDB_Key& key) const {
  for (CDB_LockableItem* b : m_apoBuyable)
    if (b->m_oKey == key) return b;
  return nullptr;
}

void CDB_VirtualShop::SetItemNew(int32_t itemType, uint32_t index, bool flag) {
  switch (itemType) {
    case ITEM_LEGENDS_GALLERY: m_oLegendGalleries.SetNew(index, flag); break;
    case ITEM_LEGENDS_PICTURE: m_oLegendPictures.SetNew(index, flag); break;
    case ITEM_LEGENDS_VIDEO: m_oLegendVideos.SetNew(index, flag); break;
    case ITEM_UMBRELLA_PICTURE: m_oUmbrella.SetNew(index, flag); break;
    case ITEM_RACE_PICTURE: m_oRacePictures.SetNew(index, flag); break;
    case ITEM_RACE_VIDEO: m_oRaceVideos.SetNew(index, flag); break;
    case ITEM_VIDEO: m_oVideos.SetNew(index, flag); break;
    case ITEM_CUP:
      // The cups are a plain array without the bounds check that SetNew does for the lists, so the
      // index is tested here.
      if (index < CDB_ShopCups::kCups) m_oCups.m_aoCups[index].m_bNew = flag;
      break;
    default: break;
  }
}
