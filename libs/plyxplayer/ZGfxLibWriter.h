// CKD_ZGfxLibWriter: builds a graphic library from pictures: packs them
// onto texture pages, stores the pages as engine textures in a resource
// archive pair ("<name>.bin" with its "<name>.res", the engine's own
// writers), and writes the library description "<name>.lib" that
// SKD_ZGfxLib reads: an XML document
//
//   <GfxLib NumRes="1" NumTex="n" NumSpr="m">
//     <Res szName="menu" bStatic="0"/>
//     <Tex szName="menu_p0" iResNr="0" iSizeX="256" iSizeY="256"/>
//     <Spr dwID="..." iTexNr="0" aiX="left right" aiY="top bottom" bRot="0"/>
//   </GfxLib>
//
// Picture identifiers are the key identifiers of the picture names. It
// also adds the library to a dependency list ("Common.xml").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORV {
class CRenderDevice;
}

struct SKD_ZGfxPicture {
  std::string name;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;  // rows top first, alpha in the top byte

  static SKD_ZGfxPicture Solid(const std::string& name, uint32_t width, uint32_t height, uint32_t argb);
  // Simple generated art (ZGfxPictureArt.cpp): a badge, a rectangle or a
  // disc (transparent outside) with a border and up to four letters or
  // digits in the second colour, as large as fits; and stripes, two or
  // more bands of colour across (horizontal) or down (vertical).
  enum eBadgeShape { kBadgeRect, kBadgeDisc };
  static SKD_ZGfxPicture Badge(const std::string& name, uint32_t width, uint32_t height, eBadgeShape shape,
                               uint32_t background, uint32_t foreground, const std::string& text);
  static SKD_ZGfxPicture Stripes(const std::string& name, uint32_t width, uint32_t height, bool vertical,
                                 const std::vector<uint32_t>& colours);
};

class CKD_ZGfxLibWriter {
 public:
  // Writes folder/<name>.lib, .bin and .res; the device makes the textures
  // (the recording device is enough). False with a reason on failure.
  static bool Write(const std::string& folder, const std::string& name, const std::vector<SKD_ZGfxPicture>& pictures,
                    uint32_t pageSize, ORV::CRenderDevice* device, std::string* error);
  // Adds (or replaces) the library's entry in the list file, with the
  // library it depends on (empty: none); creates the list when missing.
  static bool AddToList(const std::string& listPath, const std::string& name, const std::string& dependency,
                        std::string* error);
  // A picture's identifier: the CKD_ZID of its name.
  static uint32_t PictureId(const std::string& name);
};
