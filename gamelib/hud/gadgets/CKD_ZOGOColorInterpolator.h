// CKD_ZOGOColorInterpolator: colours an image by a value through a table of
// keys, each a key value and four channels in colour-multiplier units
// (alpha, red, green, blue). Between two keys the channels are blended
// linearly; below the first and above the last the end colour holds. The
// same value twice in a row changes nothing.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZColorTransform.h"

class CKD_ZOGOImage;

struct SKD_ZOGOColorKey {
  float key;
  float channel[4];  // alpha, red, green, blue
};

class CKD_ZOGOColorInterpolator {
 public:
  void Init(CKD_ZOGOImage* target, const SKD_ZOGOColorKey* keys, int32_t count);
  void Reset(const SKD_ZOGOColorKey* keys, int32_t count);
  void SetValue(float x);
  const SKD_ZColorTransform& GetColor() const { return m_oColor; }

 private:
  int32_t m_iKeyCount = 0;
  const SKD_ZOGOColorKey* m_pKeys = nullptr;
  CKD_ZOGOImage* m_poTarget = nullptr;
  SKD_ZColorTransform m_oColor;
  float m_fLast = -999.0f;
};
