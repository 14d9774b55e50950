/*
 * Maps a value to a colour through a table of keys and sets it on one image. Init gives the target
 * and the table, Reset swaps the table alone, and SetValue finds the keys around the value, blends
 * them and hands the result to the image. The table is held by pointer, not copied, so it must
 * outlive its use here, and its keys must rise.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOColorInterpolator.h"

#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "orv/Report.h"

void CKD_ZOGOColorInterpolator::Init(CKD_ZOGOImage* target, const SKD_ZOGOColorKey* keys, int32_t count) {
  m_poTarget = target;
  m_pKeys = keys;
  m_iKeyCount = count;
  m_oColor = SKD_ZColorTransform::Identity();
  // A mark for no value yet, so that the next SetValue is not taken for a repeat.
  m_fLast = -999.0f;
  if (m_poTarget) m_poTarget->SetColor(m_oColor);
}

// The image keeps its present colour until the next SetValue, which the cleared m_fLast lets
// through even for the same value.
void CKD_ZOGOColorInterpolator::Reset(const SKD_ZOGOColorKey* keys, int32_t count) {
  m_pKeys = keys;
  m_iKeyCount = count;
  m_fLast = -999.0f;
}

void CKD_ZOGOColorInterpolator::SetValue(float x) {
  if (!m_poTarget || !m_pKeys || m_iKeyCount <= 0) {
    ORV::Report("Init() the color interpolator first !");
    return;
  }
  if (x == m_fLast) return;
  m_fLast = x;
  // Both ends start at the first key, which covers a value at or below it.
  const SKD_ZOGOColorKey* lower = &m_pKeys[0];
  const SKD_ZOGOColorKey* upper = lower;
  if (x > m_pKeys[0].key) {
    const SKD_ZOGOColorKey* last = &m_pKeys[m_iKeyCount - 1];
    if (x >= last->key) {
      lower = upper = last;
    } else {
      bool found = false;
      for (int32_t i = 0; i + 1 < m_iKeyCount; ++i) {
        // The range is closed below and open above, so a value on a key belongs to the pair that
        // starts there.
        if (m_pKeys[i].key <= x && x < m_pKeys[i + 1].key) {
          lower = &m_pKeys[i];
          upper = &m_pKeys[i + 1];
          found = true;
          break;
        }
      }
      if (!found) {
        // Keys out of order: keep the first colour rather than guess.
        ORV::Report("wtf went wrong? :|");
        lower = upper = &m_pKeys[0];
      }
    }
  }
  float c[4];
  if (lower == upper || upper->key == lower->key) {
    for (int i = 0; i < 4; ++i) c[i] = lower->channel[i];
  } else {
    // With blue going from 255 at key 0 to 4 at key 0.33, a value of 0.165 gives t = 0.5 and
    // 129.5, which the casts below cut to 129.
    const float t = (x - lower->key) / (upper->key - lower->key);
    for (int i = 0; i < 4; ++i)
      c[i] = lower->channel[i] == upper->channel[i] ? lower->channel[i]
                                                     : lower->channel[i] + (upper->channel[i] - lower->channel[i]) * t;
  }
  // Channels are alpha, red, green, blue; the transform keeps r, g, b, a.
  m_oColor.mul[3] = static_cast<int16_t>(c[0]);
  m_oColor.mul[0] = static_cast<int16_t>(c[1]);
  m_oColor.mul[1] = static_cast<int16_t>(c[2]);
  m_oColor.mul[2] = static_cast<int16_t>(c[3]);
  m_poTarget->SetColor(m_oColor);
}
