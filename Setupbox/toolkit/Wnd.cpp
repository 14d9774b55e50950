/*
 * Keeps windows in a tree of plain pointers whose root holds the host. Host() climbs the parent
 * links, so requests for painting, focus, capture and timers from a control deep in the tree reach
 * the host of its top-level window. With no host such a request is dropped, while a posted message
 * is handled inside the call. Create links a window to its parent before its handlers need the
 * tree, and DestroyWindow takes the links apart again, children first.
 */
#include "Setupbox/toolkit/Wnd.h"

#include <algorithm>

#include "Setupbox/toolkit/WindowHost.h"

namespace sbx {

CWnd::~CWnd() {
  DestroyWindow();
  // A host that outlives its window must not reach back into it.
  if (host_) host_->RootGone();
}

bool CWnd::Create(CWnd* parent, int id, const Rect& rect, uint32_t style, const std::u16string& text) {
  if (created_) return false;
  created_ = true;
  id_ = id;
  parent_ = parent;
  style_ = style;
  rect_ = rect;
  text_ = text;
  if (parent_) {
    parent_->children_.push_back(this);
    // The font is taken over once, at this moment; SetFont itself does not hand a later change
    // down to existing children.
    font_ = parent_->font_;
  }
  // Runs after the linking, so an override can already reach its parent and host and create
  // children of its own.
  OnCreate();
  Invalidate();
  return true;
}

void CWnd::DestroyWindow() {
  if (!created_) return;
  // Walks a copy, because each child erases itself from children_ while it is being destroyed.
  for (CWnd* c : std::vector<CWnd*>(children_)) c->DestroyWindow();
  // The host must be told before parent_ is cleared: Host() finds it by climbing that link.
  if (WindowHost* h = Host()) h->Forget(this);
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    parent_->Invalidate();
  }
  parent_ = nullptr;
  children_.clear();
  created_ = false;
}

CWnd* CWnd::GetDlgItem(int id) const {
  // Looks at direct children only; with a duplicate id the first in sibling order wins.
  for (CWnd* c : children_)
    if (c->id_ == id) return c;
  return nullptr;
}

CWnd* CWnd::TopLevel() {
  CWnd* w = this;
  while (w->parent_) w = w->parent_;
  return w;
}

WindowHost* CWnd::Host() { return TopLevel()->host_; }

void CWnd::ShowWindow(bool show) {
  bool was = IsShown();
  ModifyStyle(kWsVisible, show ? uint32_t(kWsVisible) : 0u);
  if (was != show) {
    if (!show) {
      if (WindowHost* h = Host()) {
        // The focus may sit on a descendant, so the search climbs from the focused window; hiding
        // a page also drops the focus of a control on it.
        for (CWnd* f = h->Focus(); f; f = f->parent_)
          if (f == this) {
            h->SetFocus(nullptr);
            break;
          }
      }
    }
    (parent_ ? parent_ : this)->Invalidate();
  }
}

bool CWnd::IsWindowVisible() const {
  for (const CWnd* w = this; w; w = w->parent_)
    if (!w->IsShown() || !w->created_) return false;
  return true;
}

void CWnd::EnableWindow(bool enable) {
  ModifyStyle(kWsDisabled, enable ? 0u : uint32_t(kWsDisabled));
  // HasFocus is true only when there is a host, so Host() cannot be null here.
  if (!enable && HasFocus()) Host()->SetFocus(nullptr);
  Invalidate();
}

void CWnd::SetWindowText(const std::u16string& text) {
  text_ = text;
  Invalidate();
}

void CWnd::SetFont(const GlyphFont* font, bool redraw) {
  font_ = font;
  OnFontChanged();
  if (redraw) Invalidate();
}

Rect CWnd::GetWindowRect() const {
  Rect r = rect_;
  // Adds up the ancestors' origins: a control at (10, 20) on a page at (5, 5) of a dialog at (100,
  // 100) starts at (115, 125).
  for (const CWnd* p = parent_; p; p = p->parent_) r = r.Offset(p->rect_.left, p->rect_.top);
  return r;
}

void CWnd::MoveWindow(const Rect& rect, bool repaint) {
  rect_ = rect;
  OnSize();
  if (repaint) (parent_ ? parent_ : this)->Invalidate();
}

void CWnd::SetWindowPos(int x, int y, int width, int height, bool move, bool size) {
  Rect r = rect_;
  if (move) r = r.Offset(x - r.left, y - r.top);
  // Sizing follows the move, so the new width and height count from the new corner.
  if (size) {
    r.right = r.left + width;
    r.bottom = r.top + height;
  }
  MoveWindow(r, true);
}

void CWnd::SetWindowRgn(std::vector<Rect> region, bool redraw) {
  region_ = std::move(region);
  if (redraw) Invalidate();
}

bool CWnd::HitTest(int x, int y) const {
  if (!GetClientRect().Contains(x, y)) return false;
  if (region_.empty()) return true;
  for (const Rect& r : region_)
    if (r.Contains(x, y)) return true;
  return false;
}

void CWnd::Invalidate(bool) {
  if (WindowHost* h = Host()) h->Invalidate();
}

void CWnd::RedrawWindow() {
  if (WindowHost* h = Host()) {
    h->Invalidate();
    h->Paint();
  }
}

void CWnd::SetFocus() {
  if (WindowHost* h = Host()) h->SetFocus(this);
}

bool CWnd::HasFocus() {
  WindowHost* h = Host();
  return h && h->Focus() == this;
}

void CWnd::SetCapture() {
  if (WindowHost* h = Host()) h->SetCapture(this);
}

void CWnd::ReleaseCapture() {
  WindowHost* h = Host();
  // A window gives up only its own capture and leaves another window's alone.
  if (h && h->Capture() == this) h->SetCapture(nullptr);
}

bool CWnd::HasCapture() {
  WindowHost* h = Host();
  return h && h->Capture() == this;
}

void CWnd::SetTimer(int id, int periodMs) {
  if (WindowHost* h = Host()) h->SetTimer(this, id, periodMs);
}

void CWnd::KillTimer(int id) {
  if (WindowHost* h = Host()) h->KillTimer(this, id);
}

void CWnd::PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (WindowHost* h = Host()) h->Post(this, msg, wParam, lParam);
  else OnMessage(msg, wParam, lParam);
}

bool CWnd::OnEraseBkgnd(Canvas& canvas) {
  // Child controls leave the background to their parent; a top-level or
  // page without a skin shows the plain dialog colour.
  if (!parent_ || !(style_ & kWsChild) || !children_.empty()) canvas.Fill(GetClientRect(), Rgb(240, 240, 240));
  return true;
}

void CWnd::RaiseAboveSiblings(bool raise) {
  if (!parent_) return;
  auto& s = parent_->children_;
  auto it = std::find(s.begin(), s.end(), this);
  if (it == s.end()) return;
  // raisedFrom_ holds the old index, and -1 means not raised, so repeated calls change nothing.
  // The second of four siblings goes from index 1 to 3 and later back to 1; the clamp covers
  // siblings that have left the list meanwhile.
  if (raise && raisedFrom_ < 0) {
    raisedFrom_ = long(it - s.begin());
    s.erase(it);
    s.push_back(this);
  } else if (!raise && raisedFrom_ >= 0) {
    s.erase(it);
    s.insert(s.begin() + std::min<long>(raisedFrom_, long(s.size())), this);
    raisedFrom_ = -1;
  }
}

void CWnd::NotifyParent(int code) {
  if (parent_) parent_->OnCommand(id_, code, this);
}

}  // namespace sbx
