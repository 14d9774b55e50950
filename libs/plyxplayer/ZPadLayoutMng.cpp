/*
 * Loads numbered layouts with their screen areas from the options and looks them up by number. Any
 * failure is reported and ends the read at once, keeping the layouts already stored.
 */
#include "libs/plyxplayer/ZPadLayoutMng.h"

#include "libs/plyxplayer/ZOptionsXml.h"
#include "orv/Report.h"

bool CKD_ZPadLayoutMng::Read(CKD_AbsXmlElement* section) {
  using namespace ZOptionsXml;
  for (CKD_AbsXmlElement* e : Children(section)) {
    // Count() includes layouts from earlier Read calls, so the limit of 64 applies to the total
    // held.
    if (std::strcmp(Name(e), "Layout") != 0 || Count() >= kMaxLayouts) {
      ORV::Report("CKD_ZPadLayoutMng::Read: Tag not recognized!");
      return false;
    }
    SLayout layout;
    if (Int(e, "ID", &layout.id) != kOk) {
      ORV::Report("CKD_ZPadLayoutMng::Read: Cannot find field!");
      return false;
    }
    for (CKD_AbsXmlElement* a : Children(e)) {
      if (std::strcmp(Name(a), "Area") != 0 || layout.areas.size() >= kMaxAreas) {
        ORV::Report("CKD_ZPadLayoutMng::Read: Tag not recognized!");
        return false;
      }
      int32_t v[4];
      const char* const kFields[] = {"PosX", "PosY", "SizeX", "SizeY"};
      for (int i = 0; i < 4; ++i)
        if (Int(a, kFields[i], &v[i]) != kOk) {
          ORV::Report("CKD_ZPadLayoutMng::Read: Cannot find field!");
          return false;
        }
      layout.areas.push_back({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                              static_cast<float>(v[3])});
    }
    // A layout is stored only after all its areas have been read, so no half-filled one is kept.
    m_oLayouts.push_back(layout);
  }
  return true;
}

const CKD_ZPadLayoutMng::SLayout* CKD_ZPadLayoutMng::GetLayout(int32_t id) const {
  for (size_t i = m_oLayouts.size(); i-- > 0;)
    if (m_oLayouts[i].id == id) return &m_oLayouts[i];
  return nullptr;
}
