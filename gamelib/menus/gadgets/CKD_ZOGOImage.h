// CKD_ZOGOImage: an image of a menu or HUD movie whose placement and
// colour the code adjusts: an extra matrix applied after the object's own
// placement (scale on the diagonal, translation in the fourth row) and a
// colour transform. Both are kept while unbound and applied at binding.
#pragma once

#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZColorTransform.h"
#include "orv/GMatrix.h"

class CKD_ZOGOImage : public CKD_ZMovieInterface {
 public:
  CKD_ZOGOImage() = default;
  explicit CKD_ZOGOImage(const char* name) : CKD_ZMovieInterface(name) {}
  ~CKD_ZOGOImage() override;

  void OnBind() override;

  void SetScale(float x, float y);
  // Turns the image about its own origin (degrees, clockwise on screen),
  // keeping the scale last set.
  void SetRotation(float degrees);
  // Each coordinate only when given.
  void SetPosition(const float* x, const float* y);
  void GetPosition(float* x, float* y) const;
  void SetAlpha(int16_t alpha);
  int16_t GetAlpha() const { return m_oColor.mul[3]; }
  // The whole colour transform (the HUD's colour interpolators).
  void SetColor(const SKD_ZColorTransform& color);
  const SKD_ZColorTransform& GetColor() const { return m_oColor; }
  const ORV::GMatrix& GetTransform() const { return m_oTransform; }

 protected:
  void ApplyTransform();
  void ApplyColor();

  ORV::GMatrix m_oTransform{ORV::IdentityFlag};
  bool m_bTransformSet = false;
  float m_afScale[2] = {1.0f, 1.0f};
  SKD_ZColorTransform m_oColor = SKD_ZColorTransform::Identity();
  bool m_bColorSet = false;
};
