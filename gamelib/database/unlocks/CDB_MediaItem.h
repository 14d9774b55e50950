// The extras' media items, all lockable: a media item has a text and a
// description; a picture adds its texture, a picture gallery an extra
// description, a video its movie, a cup (one of the 16 trophies) its world
// name and its position among the cups.
#pragma once

#include <cstdint>

#include "gamelib/database/unlocks/CDB_LockableItem.h"

class CDB_MediaItem : public CDB_LockableItem {
 public:
  // "Text" and "Description"; anything else to the lockable reader.
  bool ReadXML(CKD_AbsXmlElement* child) override;

  CDB_TextEntry m_oText;
  CDB_TextEntry m_oDescription;
};

class CDB_Picture : public CDB_MediaItem {
 public:
  CDB_Picture() = default;
  ~CDB_Picture() override;
  CDB_Picture(const CDB_Picture&) = delete;
  CDB_Picture& operator=(const CDB_Picture&) = delete;
  // Also "Texture".
  bool ReadXML(CKD_AbsXmlElement* child) override;

  char* m_pcTexture = nullptr;
};

class CDB_PictureGallery : public CDB_Picture {
 public:
  // Also "ExtraDesc".
  bool ReadXML(CKD_AbsXmlElement* child) override;

  CDB_TextEntry m_oExtraDescription;
};

class CDB_Video : public CDB_MediaItem {
 public:
  CDB_Video() = default;
  ~CDB_Video() override;
  CDB_Video(const CDB_Video&) = delete;
  CDB_Video& operator=(const CDB_Video&) = delete;
  // Also "FMVname".
  bool ReadXML(CKD_AbsXmlElement* child) override;

  char* m_pcMovie = nullptr;
};

class CDB_Cup : public CDB_Picture {
 public:
  CDB_Cup() { m_iItemType = ITEM_CUP; }
  ~CDB_Cup() override;
  // Also "WorldName".
  bool ReadXML(CKD_AbsXmlElement* child) override;

  char* m_pcWorldName = nullptr;
  int32_t m_iIndex = 0;
  int32_t m_iIndex2 = 0;
};
