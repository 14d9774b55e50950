// CKD_ZSprite: a character whose definition is a timeline of its own, stored
// inside its DefineSprite record. Each placed instance runs it through the
// movie's parser, at most one frame per update, looping at its end; a
// one-frame sprite runs its frame once and stops.
#pragma once

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZSpriteState.h"

class CKD_ZSprite : public CKD_ZCharacter {
 public:
  CKD_ZSprite(uint16_t id, CKD_ZCharacterMng* manager);
  ~CKD_ZSprite() override;

  void Init() override;
  bool NeedsUpdate() const override { return true; }
  void Update(CKD_ZPlacedObj* instance, float dt) override;
  const SKD_ZSpriteDefinition* GetSpriteDefinition() const override { return m_poDefinition; }
  // False (reported) when a definition is already set or cannot be made.
  bool SetDefinition(uint16_t frameCount, const uint8_t* firstRecord, const uint8_t* recordsEnd);

  bool Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                    ORV::GVector2* hit) override;
  bool Intersection(CKD_ZPlacedObj* instance, const ORV::GVector2& origin, const ORV::GVector2& direction,
                    ORV::GVector2* hit) override;
  bool IsPointInside(const ORV::GMatrix& space, const ORV::GVector2& point) override;
  bool IsPointInside(CKD_ZPlacedObj* instance, const ORV::GVector2& point) override;
  bool GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) override;
  bool GetMiddlePoint(CKD_ZPlacedObj* instance, ORV::GVector2* middle) override;

 private:
  SKD_ZSpriteDefinition* m_poDefinition = nullptr;
};
