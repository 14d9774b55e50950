// A drawable of the menu 2D manager's display list: the manager calls Draw
// once per menu frame, in the order of layers and sort keys. Draw answers
// whether it drew anything.
#pragma once

class IDrawable2D {
 public:
  virtual ~IDrawable2D() = default;
  virtual bool Draw() = 0;
};
