// CKD_Menu2DLink: the menu 2D manager as the menu background sees it.
// Movies play into the menu layer's current colour target: the engine
// draws the playing videos at the start of the frame, before every world,
// and the menu layer draws its pages over that target and copies it to the
// screen, so a movie shows behind the menu pages (and a race's view, drawn
// into the same target later in the frame, covers it). Without a target of
// the menus' own the movie goes to the render device's first display
// buffer. Drawables join the menu layer's display list, and pictures are
// drawn on the render side while the menu layer renders (through its
// device, with its states and camera: one unit per menu-screen unit).
// Without a menu layer there is no list to join and nothing to draw into:
// those calls do nothing. The antialias flag is the interface's (none to
// change): the menu layer has none of its own.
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

  void AddDrawable(IDrawable2D* drawable, int32_t layer, int32_t sort) override;
  void RemoveDrawable(IDrawable2D* drawable) override;
  // Render side, from a drawable's Draw; nothing outside the menu layer's render.
  void BeginPicture(const float* transform) override;
  void BindTexture(void* texture) override;
  void DrawQuad(const SKD_Quad2D& quad) override;
  void EndPicture() override;

 private:
  ORV::ITexture* Target() const;

  ORV::CEngine* m_poEngine;
  CKD_Z2dManager* m_poMenus;
  ORV::ITexture* m_poPictureTexture = nullptr;  // bound between BeginPicture and EndPicture
};
