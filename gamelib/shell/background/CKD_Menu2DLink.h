// CKD_Menu2DLink: the menu 2D manager as the background's movie layer sees
// it. Movies play into the menu layer's current colour target: the engine
// draws the playing videos at the start of the frame, before every world,
// and the menu layer draws its pages over that target and copies it to the
// screen, so a movie shows behind the menu pages (and a race's view, drawn
// into the same target later in the frame, covers it). Without a target of
// the menus' own the movie goes to the render device's first display
// buffer. The menus keep no display list for the background manager and
// draw no pictures for it: those calls do nothing, so the background's
// still-picture layer shows nothing while its movie layer plays.
#pragma once

#include "gamelib/shell/adapters/IKD_Menu2D.h"

namespace ORV {
class CEngine;
class ITexture;
}  // namespace ORV
class CKD_Z2dManager;

class CKD_Menu2DLink : public IKD_Menu2D {
 public:
  CKD_Menu2DLink(ORV::CEngine* engine, CKD_Z2dManager* menus) : m_poEngine(engine), m_poMenus(menus) {}

  void* GetMovieTarget() override;
  bool GetBackBufferSize(uint32_t* width, uint32_t* height) override;

  void AddDrawable(IDrawable2D*, int32_t, int32_t) override {}
  void RemoveDrawable(IDrawable2D*) override {}
  void BeginPicture(const float*) override {}
  void BindTexture(void*) override {}
  void DrawQuad(const SKD_Quad2D&) override {}
  void EndPicture() override {}

 private:
  ORV::ITexture* Target() const;

  ORV::CEngine* m_poEngine;
  CKD_Z2dManager* m_poMenus;
};
