// A plain top-level window that shows a picture drawn in memory: the
// settings dialog draws its controls in software and shows them here. It
// has no frame of its own; the picture is the whole window. Where the video
// driver can shape windows, one colour of the picture can be made
// see-through, and the code above says which points drag the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pl/export.h"

namespace pl::gfx {

struct SurfaceEvent {
  enum class Kind : uint8_t { None, Close, MouseMove, MouseDown, MouseUp, MouseLeave, KeyDown, Text, Exposed };
  Kind kind = Kind::None;
  int x = 0, y = 0;       // pointer, in the picture's pixels
  int button = 0;         // 1 left, 2 middle, 3 right
  int clicks = 0;         // 2 for a double click
  uint32_t key = 0;       // virtual-key code (pl/gfx/window.h), 0 for keys without one
  uint32_t modifiers = 0; // 1 shift, 2 control, 4 alt
  char text[32] = {};     // typed text, UTF-8
};

class PL_API SurfaceWindow {
 public:
  // A shown, frameless window of the size, shaped where the driver offers
  // it. Null, with the reason, where no window can be made.
  static std::unique_ptr<SurfaceWindow> Create(const char* titleUtf8, int width, int height, std::string* error);
  ~SurfaceWindow();
  SurfaceWindow(const SurfaceWindow&) = delete;
  SurfaceWindow& operator=(const SurfaceWindow&) = delete;

  // The window system's id of the window (events name their window by it).
  uint32_t Id() const;
  void SetTitle(const char* titleUtf8);
  void Resize(int width, int height);
  // Shows rows of 0x00RRGGBB pixels; false when the window cannot draw.
  bool Present(const uint32_t* pixels, int width, int height);
  // Makes every pixel of exactly the key colour see-through (and click
  // through). False where the driver cannot shape windows.
  bool SetShapeKey(const uint32_t* pixels, int width, int height, uint32_t key);
  bool IsShaped() const;
  // What the window shows now, as 0x00RRGGBB rows.
  bool ReadBack(std::vector<uint32_t>* pixels, int* width, int* height) const;
  // Points for which the test answers true move the window when dragged.
  void SetDragTest(std::function<bool(int x, int y)> test);
  // The next event of this window, waiting up to waitMs for one.
  bool NextEvent(SurfaceEvent* event, int waitMs);

  struct State;  // the window system's side

 private:
  SurfaceWindow() = default;
  std::unique_ptr<State> state_;
};

}  // namespace pl::gfx
