/*
 * Reports class ids for the texture interfaces, makes texture objects through registered create
 * functions, and translates sampler attributes between engine and device values as they enter and
 * leave a caller's array.
 */
#include "engine/render/Texture.h"

#include "engine/render/D3DConversions.h"
#include "orv/ClassIds.h"
#include "orv/Registry.h"

namespace ORV {

// Already device values, so they need no pass through SetTextureAttribute: addressing 1 is the
// device's wrap, which the engine numbers 0.
const uint32_t kDefaultTextureAttributes[TEXATTR_COUNT] = {1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0};

ITexture::~ITexture() {}
unsigned ITexture::GetClassId() const { return ClassId::ITexture; }
unsigned ITexture2d::GetClassId() const { return ClassId::ITexture2d; }
unsigned ICubeTexture::GetClassId() const { return ClassId::ICubeTexture; }
unsigned ITexture3d::GetClassId() const { return ClassId::ITexture3d; }

ITexture* CTextureManager::Create(unsigned classId) {
  TRegistry<ITexture>* registry = TRegistry<ITexture>::GetInstance();
  if (!registry) return nullptr;
  TRegistry<ITexture>::CreateFunc create = registry->GetCreateFunc(classId);
  return create ? create() : nullptr;
}

void SetTextureAttribute(uint32_t* attributes, eTEXTUREATTRIBUTE attribute, unsigned value) {
  // The cast turns negative numbers into huge ones, so one comparison rejects both ends.
  unsigned n = static_cast<unsigned>(attribute);
  if (n >= TEXATTR_COUNT) return;
  attributes[n] = ConvertAttributeToD3D(n, value);
}

unsigned GetTextureAttribute(const uint32_t* attributes, eTEXTUREATTRIBUTE attribute) {
  unsigned n = static_cast<unsigned>(attribute);
  if (n >= TEXATTR_COUNT) return 0;
  return ConvertAttributeFromD3D(n, attributes[n]);
}

}  // namespace ORV
