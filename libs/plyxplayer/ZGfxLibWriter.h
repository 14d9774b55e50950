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

// The three files of a library, as they are stored.
struct SKD_ZGfxLibFiles {
  std::string lib;            // <name>.lib
  std::vector<uint8_t> bin;   // <name>.bin
  std::vector<uint8_t> res;   // <name>.res
};

class CKD_ZGfxLibWriter {
 public:
  // The files of the library; the device makes the textures (the recording
  // device is enough). False with a reason on failure.
  static bool Build(const std::string& name, const std::vector<SKD_ZGfxPicture>& pictures, uint32_t pageSize,
                    ORV::CRenderDevice* device, SKD_ZGfxLibFiles* files, std::string* error);
  // Builds and writes folder/<name>.lib, .bin and .res through the engine's
  // file system. False with a reason on failure (a write that fell short
  // included).
  static bool Write(const std::string& folder, const std::string& name, const std::vector<SKD_ZGfxPicture>& pictures,
                    uint32_t pageSize, ORV::CRenderDevice* device, std::string* error);
  // The text of a list (empty: a new one) with the library's entry added
  // or replaced, naming the library it depends on (empty: none); false when
  // the text is not a library list.
  static bool ListWithLibrary(const std::string& listText, const std::string& name, const std::string& dependency,
                              std::string* out);
  // Adds (or replaces) the library's entry in the list file; creates the
  // list when missing; the file is replaced whole.
  static bool AddToList(const std::string& listPath, const std::string& name, const std::string& dependency,
                        std::string* error);
  // A picture's identifier: the CKD_ZID of its name.
  static uint32_t PictureId(const std::string& name);
};
