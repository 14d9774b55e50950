// CKD_ZCharacter: one definition of a menu movie (shape, text, bitmap,
// button, sprite, sound), shared by every placed instance of it. A
// character builds its run-time data lazily on the first AddRef; when the
// last holder releases it, it waits in its manager's garbage list, from
// which a new AddRef takes it back with its data intact.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"
#include "orv/GVector.h"

class CKD_ZCharacterMng;
class CKD_ZPlacedObj;
struct SKD_ZSpriteDefinition;

enum eKD_ZCharacterType : int32_t {
  kCharBase = 0,
  kCharText = 1,
  kCharEditText = 2,
  kCharBitmap = 3,
  kCharShape = 4,
  kCharButton = 5,
  kCharSprite = 6,
  kCharSound = 7,
};

// The deferred-release list node.
class CKD_ZGarbage {
 public:
  int32_t m_iGarbageState = -1;  // -1 not listed, 0 listed
  CKD_ZGarbage* m_poGarbageNext = nullptr;
  CKD_ZGarbage* m_poGarbagePrev = nullptr;
};

class CKD_ZCharacter : public CKD_ZGarbage {
 public:
  // Registers the character in the manager's table under its identifier.
  CKD_ZCharacter(uint16_t id, CKD_ZCharacterMng* manager);
  virtual ~CKD_ZCharacter();
  CKD_ZCharacter(const CKD_ZCharacter&) = delete;
  CKD_ZCharacter& operator=(const CKD_ZCharacter&) = delete;

  virtual void Uninit();
  virtual void Init();
  virtual bool NeedsUpdate() const { return false; }
  virtual bool IsDrawable() const { return false; }
  virtual void Update(CKD_ZPlacedObj* /*instance*/, float /*dt*/) {}
  virtual void Draw(CKD_ZPlacedObj* /*instance*/, float /*dt*/) {}
  virtual bool IsInteractive() const { return false; }
  virtual void OnEvent(CKD_ZPlacedObj* /*instance*/, int /*event*/) {}
  virtual void AddRef();
  virtual void Release();
  virtual const SKD_ZSpriteDefinition* GetSpriteDefinition() const { return nullptr; }
  // What a character keeps per instance (a text's laid-out glyphs): let go
  // when the instance is removed, brought over from its twin.
  virtual void ReleaseInstanceData(CKD_ZPlacedObj* /*instance*/) {}
  virtual void CopyInstanceData(CKD_ZPlacedObj* /*instance*/) {}
  // The movie's dictionary was read again (a change of language).
  virtual void ReloadTexts(class CKD_ZTextDictionary* /*dictionary*/) {}
  // Geometry used by navigation. The base (bitmaps, sounds) has none: the
  // queries are reported and answer false.
  virtual bool Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                            ORV::GVector2* hit);
  virtual bool Intersection(CKD_ZPlacedObj* instance, const ORV::GVector2& origin, const ORV::GVector2& direction,
                            ORV::GVector2* hit);
  virtual bool IsPointInside(const ORV::GMatrix& space, const ORV::GVector2& point);
  virtual bool IsPointInside(CKD_ZPlacedObj* instance, const ORV::GVector2& point);
  virtual bool GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle);
  virtual bool GetMiddlePoint(CKD_ZPlacedObj* instance, ORV::GVector2* middle);

  uint16_t GetId() const { return m_uId; }
  int32_t GetType() const { return m_iType; }
  bool IsInitialised() const { return m_bInitialised != 0; }
  int32_t GetRefCount() const { return m_iRefCount; }
  CKD_ZCharacterMng* GetManager() const { return m_poManager; }

  // The ray test of navigation: ray (origin, direction, t >= 0) against the
  // segment a..b (s in [0, 1]); parallel within 1e-6 is no hit.
  static bool RaySegment(const ORV::GVector2& origin, const ORV::GVector2& direction, const ORV::GVector2& a,
                         const ORV::GVector2& b, ORV::GVector2* hit);

 protected:
  CKD_ZCharacterMng* m_poManager;
  uint16_t m_uId;
  int32_t m_iType;
  uint8_t m_bInitialised;
  int32_t m_iRefCount;
};
