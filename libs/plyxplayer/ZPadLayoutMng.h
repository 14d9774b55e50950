// CKD_ZPadLayoutMng: the pad layouts of the player options (the "Layouts"
// section of "Data\ZOptions.xml"): numbered lists of screen areas where a
// pad message movie may be placed.
#pragma once

#include <cstdint>
#include <vector>

class CKD_AbsXmlElement;

class CKD_ZPadLayoutMng {
 public:
  struct SArea {
    float x = 0, y = 0, width = 0, height = 0;
  };
  struct SLayout {
    int32_t id = 0;
    std::vector<SArea> areas;
  };
  // Areas per layout and layouts per section are bounded: the file is
  // outside input.
  static constexpr int kMaxLayouts = 64;
  static constexpr int kMaxAreas = 16;

  // Reads the section's "Layout" children; false on an unknown element.
  bool Read(CKD_AbsXmlElement* section);
  int Count() const { return static_cast<int>(m_oLayouts.size()); }
  // The last layout with that identifier; null when none.
  const SLayout* GetLayout(int32_t id) const;

 private:
  std::vector<SLayout> m_oLayouts;
};
