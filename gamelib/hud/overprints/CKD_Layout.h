// CKD_Layout: the base of every movie drawn over the running race (the
// per-mode overprints, the after-race layouts). It knows the player view
// it belongs to (-1 while closed), hands the movie's "IMG_gfx" objects to
// a pool of 15 image gadgets, and is drawn only while the render-side copy
// of the layout draw-enable counter is above 0. It listens to nothing
// itself; the derived pages register with the race.
#pragma once

#include <cstdint>

#include "gamelib/hud/pages/CKD_RaceView.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "libs/genericlib/IObject.h"

class CKD_Layout : public CKD_RaceView, public IObject {
 public:
  static constexpr int kPoolSize = 15;

  explicit CKD_Layout(CKD_ZFlashFile* movie);
  ~CKD_Layout() override;

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  void Update(float dt) override;
  bool PreFrame(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;

  int32_t GetPlayerIndex() const { return m_iPlayerIndex; }
  CKD_ZOGOImage& GetPoolImage(int i) { return m_aoImages[i]; }

 protected:
  int32_t m_iPlayerIndex = -1;
  CKD_ZOGOImage m_aoImages[kPoolSize];
};
