/*
 * Each media reader tries its own tag first and passes a child it does not know to its base class.
 * A cup thus tries "WorldName", then "Texture", then "Text" and "Description", and finally "Lock".
 * A child refused by the whole chain returns false, which stops ReadItem.
 */
#include "gamelib/database/unlocks/CDB_MediaItem.h"

#include "gamelib/database/master/DBReaders.h"

bool CDB_MediaItem::ReadXML(CKD_AbsXmlElement* child) {
  if (DB::ReadText(&m_oText, child, u"Text") || DB::ReadText(&m_oDescription, child, u"Description")) return true;
  return CDB_LockableItem::ReadXML(child);
}

CDB_Picture::~CDB_Picture() { DB::FreeString(m_pcTexture); }

bool CDB_Picture::ReadXML(CKD_AbsXmlElement* child) {
  return DB::ReadString(&m_pcTexture, child, u"Texture") || CDB_MediaItem::ReadXML(child);
}

bool CDB_PictureGallery::ReadXML(CKD_AbsXmlElement* child) {
  return DB::ReadText(&m_oExtraDescription, child, u"ExtraDesc") || CDB_Picture::ReadXML(child);
}

CDB_Video::~CDB_Video() { DB::FreeString(m_pcMovie); }

bool CDB_Video::ReadXML(CKD_AbsXmlElement* child) {
  return DB::ReadString(&m_pcMovie, child, u"FMVname") || CDB_MediaItem::ReadXML(child);
}

// Frees only the world name; the CDB_Picture destructor runs next and frees the texture.
CDB_Cup::~CDB_Cup() { DB::FreeString(m_pcWorldName); }

bool CDB_Cup::ReadXML(CKD_AbsXmlElement* child) {
  return DB::ReadString(&m_pcWorldName, child, u"WorldName") || CDB_Picture::ReadXML(child);
}
