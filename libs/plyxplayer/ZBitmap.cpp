/*
 * Looks up a bitmap's sprite in its movie on construction and releases it on destruction, so the
 * movie must outlive the bitmap; with no sprite found, nothing is released.
 */
#include "libs/plyxplayer/ZBitmap.h"

#include "libs/plyxplayer/ZFlashFile.h"

CKD_ZBitmap::CKD_ZBitmap(uint16_t id, CKD_ZCharacterMng* manager, CKD_ZFlashFile* movie, uint32_t pictureId,
                         uint16_t width, uint16_t height)
    : CKD_ZCharacter(id, manager), m_poMovie(movie), m_uPictureId(pictureId), m_uWidth(width), m_uHeight(height) {
  m_iType = kCharBitmap;
  if (m_poMovie) m_poSprite = m_poMovie->FindSprite(pictureId);
}

CKD_ZBitmap::~CKD_ZBitmap() {
  if (m_poMovie && m_poSprite) m_poMovie->ReleaseSprite(m_poSprite);
}
