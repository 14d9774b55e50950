// CKD_Menu2DLink: the menu 2D manager as the background's movie layer sees
// it. The menus keep no display buffer of their own, so movies play into
// the render device's first display buffer: the engine draws the playing
// videos right after it clears that buffer, under every world, so a movie
// shows behind the menu pages. The display list and the picture drawing
// are not the menus' yet and go on to the set this link was put over.
#pragma once

#include "gamelib/shell/IKD_Menu2D.h"

namespace ORV {
class CEngine;
}

class CKD_Menu2DLink : public IKD_Menu2D {
 public:
  // `rest` answers everything but the movie target and the screen size.
  CKD_Menu2DLink(ORV::CEngine* engine, IKD_Menu2D* rest) : m_poEngine(engine), m_poRest(rest) {}

  void* GetMovieTarget() override;
  bool GetBackBufferSize(uint32_t* width, uint32_t* height) override;

  void AddDrawable(IDrawable2D* drawable, int32_t layer, int32_t sort) override {
    m_poRest->AddDrawable(drawable, layer, sort);
  }
  void RemoveDrawable(IDrawable2D* drawable) override { m_poRest->RemoveDrawable(drawable); }
  void BeginPicture(const float* transform) override { m_poRest->BeginPicture(transform); }
  void BindTexture(void* texture) override { m_poRest->BindTexture(texture); }
  void DrawQuad(const SKD_Quad2D& quad) override { m_poRest->DrawQuad(quad); }
  void EndPicture() override { m_poRest->EndPicture(); }
  bool GetAntialias() override { return m_poRest->GetAntialias(); }
  void SetAntialias(bool on) override { m_poRest->SetAntialias(on); }

 private:
  ORV::CEngine* m_poEngine;
  IKD_Menu2D* m_poRest;
};
