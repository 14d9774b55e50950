/*
 * Paints a dialog's background from a picture it owns, either copied from the dialog art or handed
 * in by the caller. OnEraseBkgnd places the picture by m_BackgroundMode, and leaves the job to the
 * plain dialog while there is none.
 */
#include "Setupbox/toolkit/DialogSK.h"

#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/WindowHost.h"

namespace sbx {

bool CDialogSK::SetBitmap(uint32_t resourceId) {
  const Surface* s = DialogArt().Bitmap(resourceId);
  return s && SetBitmap(*s);
}

bool CDialogSK::SetBitmap(Surface picture) {
  if (picture.Empty()) return false;
  bitmap_ = std::move(picture);
  Invalidate();
  return true;
}

void CDialogSK::FitToBitmap() {
  if (!HasBitmap()) return;
  Rect r = GetRect();
  MoveWindow(RectXYWH(r.left, r.top, bitmap_.Width(), bitmap_.Height()), true);
}

bool CDialogSK::SetTransparentColor(Color color) {
  // Only a top-level window shown by the system can be shaped.
  WindowHost* host = Host();
  if (GetParent() || !host) return false;
  return host->SetTransparentColor(color);
}

bool CDialogSK::OnEraseBkgnd(Canvas& canvas) {
  if (skipErase_) return true;
  if (!HasBitmap()) return CDialog::OnEraseBkgnd(canvas);
  const Rect client = GetClientRect();
  switch (m_BackgroundMode) {
    case kTiled: canvas.DrawImageMasked(bitmap_, nullptr, client, ImageMode::Tiled); break;
    case kCentred:
      // A picture larger than the window gets a negative offset and loses the same on both sides:
      // 140 wide in 100 starts at -20.
      canvas.DrawImage(bitmap_, (client.Width() - bitmap_.Width()) / 2, (client.Height() - bitmap_.Height()) / 2);
      break;
    case kStretched: canvas.DrawImageMasked(bitmap_, nullptr, client, ImageMode::Stretched); break;
    // Any other mode value, kUnscaledToo included, draws from the top left corner.
    default: canvas.DrawImage(bitmap_, 0, 0); break;
  }
  return true;
}

}  // namespace sbx
