/*
 * Frees a race page through the engine allocator and runs the plug-in update with the pending
 * global label set aside.
 */
#include "gamelib/hud/pages/CKD_RaceView.h"

#include <cstring>

#include "orv/Memory.h"

void CKD_RaceView::Release() { ORV::GMemDelete(ORV::gmem, this); }

void CKD_RaceView::UpdateWithGlobalLabelHidden(float dt) {
  char saved[kLabelSize] = {0};
  if (const char* label = GetGlobalLabel()) {
    // The zeroed last byte keeps a cut label terminated.
    std::strncpy(saved, label, kLabelSize - 1);
    ClearGlobalLabel();
  }
  CKD_ZPluginView::Update(dt);
  // Put back unless someone posted another meanwhile.
  if (saved[0] && !GetGlobalLabel()) PostGlobalLabel(nullptr, nullptr, saved);
}
