// CDialogSK: a dialog drawn on a bitmap of its own instead of the plain
// dialog colour. The bitmap is drawn unscaled, tiled, centred or stretched;
// the body of the window drags it; one colour of the picture can be made
// see-through where the system can shape windows.
//
// The skip-erase flag: while set, erasing the background draws nothing
// (the picture already there stays). The window timer 1 sets it; painting
// by the owner and a non-client paint clear it. It spares the skin a redraw
// on every tick of the dialog's timer.
#pragma once

#include "Setupbox/toolkit/Dialog.h"
#include "Setupbox/toolkit/Surface.h"

namespace sbx {

class CDialogSK : public CDialog {
 public:
  enum BackgroundMode { kUnscaled = 0, kTiled = 1, kCentred = 2, kStretched = 3, kUnscaledToo = 4 };

  // The background by the dialog art's resource id, or a picture the
  // caller hands over. False (and no change) when there is no such picture.
  bool SetBitmap(uint32_t resourceId);
  bool SetBitmap(Surface picture);
  const Surface& GetBitmap() const { return bitmap_; }
  bool HasBitmap() const { return !bitmap_.Empty(); }
  // Sizes the window to the background without moving it.
  void FitToBitmap();
  // Makes every pixel of the colour see-through; false where windows
  // cannot be shaped (no system window, or a driver without shapes).
  bool SetTransparentColor(Color color);

  int32_t m_BackgroundMode = kUnscaled;
  int32_t m_DragByBody = 1;
  bool GetSkipErase() const { return skipErase_ != 0; }
  void SetSkipErase(bool skip) { skipErase_ = skip ? 1 : 0; }

  bool DragsByBody() const override { return m_DragByBody != 0; }
  bool OnEraseBkgnd(Canvas& canvas) override;
  void OnNcPaint() override { skipErase_ = 0; }
  void OnTimer(int id) override {
    if (id == 1) skipErase_ = 1;
  }
  void OnSize() override {
    if (HasBitmap()) Invalidate();
  }

 private:
  int32_t skipErase_ = 0;
  Surface bitmap_;
};

}  // namespace sbx
