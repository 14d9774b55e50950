/*
 * Keeps a single pending pair of device and target, which each new note overwrites and each take
 * compares and clears.
 */
#include "engine/render/PictureOnDisplay.h"

namespace ORV {

namespace {

// The last note; compared only, never dereferenced.
struct SPictureNote {
  const CRenderDevice* device = nullptr;
  const ITexture* inPlaceOf = nullptr;
};

SPictureNote& Note() {
  static SPictureNote note;
  return note;
}

}  // namespace

void NotePictureOnDisplay(const CRenderDevice* device, const ITexture* inPlaceOf) { Note() = {device, inPlaceOf}; }

bool TakePictureOnDisplay(const CRenderDevice* device, const ITexture* target) {
  const bool taken = device && target && Note().device == device && Note().inPlaceOf == target;
  // Cleared after a mismatch too, so an old note can't match a later call.
  Note() = {};
  return taken;
}

}  // namespace ORV
