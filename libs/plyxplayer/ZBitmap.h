// CKD_ZBitmap: a DefineBits character: not drawn by itself, it names a
// picture of the movie's graphic libraries (by the 32-bit identifier of
// the picture's name) with its size in pixels, for bitmap fills to map
// onto shapes. The picture is looked up when the record is read and given
// back to its library when the bitmap goes.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZCharacter.h"

class CKD_ZFlashFile;
struct SKD_ZGfxSprite;

class CKD_ZBitmap : public CKD_ZCharacter {
 public:
  CKD_ZBitmap(uint16_t id, CKD_ZCharacterMng* manager, CKD_ZFlashFile* movie, uint32_t pictureId, uint16_t width,
              uint16_t height);
  ~CKD_ZBitmap() override;

  uint32_t GetPictureId() const { return m_uPictureId; }
  uint16_t GetWidth() const { return m_uWidth; }
  uint16_t GetHeight() const { return m_uHeight; }
  SKD_ZGfxSprite* GetSprite() const { return m_poSprite; }

 private:
  CKD_ZFlashFile* m_poMovie;
  uint32_t m_uPictureId;
  uint16_t m_uWidth, m_uHeight;
  SKD_ZGfxSprite* m_poSprite = nullptr;
};
