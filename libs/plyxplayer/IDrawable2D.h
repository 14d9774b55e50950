// IDrawable2D: anything the 2D world draws. Every 2D drawable answers the
// kind 12; Draw runs on the render side.
#pragma once

class IDrawable2D {
 public:
  virtual ~IDrawable2D() {}
  virtual int Kind() const { return 12; }
  virtual bool Draw(float dt) = 0;
};
