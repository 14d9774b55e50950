/*
 * Drives a tree of windows under one root. Input arrives in root coordinates, goes to the
 * capturing window or else the topmost one under the point, and is handed over in that window's
 * own coordinates. Invalidate only marks the frame dirty; Paint later redraws the whole tree and
 * presents it. RunModal repeats the cycle of hook, system events, messages and timers, title and
 * paint. Focus, capture, hover, timers and queued messages hold plain window pointers, so Forget
 * must be called before a window is destroyed.
 */
#include "Setupbox/toolkit/WindowHost.h"

#include <algorithm>

#include "Setupbox/toolkit/Dialog.h"
#include "pl/gfx/surface_window.h"
#include "pl/utf16.h"

namespace sbx {

WindowHost::WindowHost(CWnd* root) : root_(root) { root_->host_ = this; }

WindowHost::~WindowHost() {
  // The root may point to another host by now, so the link is cut only if it is still this one.
  if (root_ && root_->host_ == this) root_->host_ = nullptr;
}

void WindowHost::RootGone() {
  Forget(root_);
  focus_ = capture_ = hover_ = nullptr;
  timers_.clear();
  posted_.clear();
  window_.reset();
  // The host may outlive its root; with a null root, painting and hit testing do nothing.
  root_ = nullptr;
}

bool WindowHost::IsLive(const CWnd* w) const {
  // Live means created and still joined to the root through its parents. A null window is not
  // live, but any other pointer is read, so it must still point to an object.
  for (const CWnd* p = w; p; p = p->parent_)
    if (p == root_) return w->created_;
  return false;
}

void WindowHost::Forget(CWnd* w) {
  if (focus_ == w) focus_ = nullptr;
  if (capture_ == w) capture_ = nullptr;
  if (hover_ == w) hover_ = nullptr;
  // Only entries of w itself are removed; its children need calls of their own.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [w](const Timer& t) { return t.wnd == w; }),
                timers_.end());
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(), [w](const Posted& p) { return p.wnd == w; }),
                posted_.end());
}

void WindowHost::Paint() {
  if (!dirty_ || !root_) return;
  // Cleared before drawing, so an Invalidate made while painting leads to another frame.
  dirty_ = false;
  Rect r = root_->GetClientRect();
  if (frame_.Width() != r.Width() || frame_.Height() != r.Height()) {
    frame_ = Surface(r.Width(), r.Height());
    if (window_) window_->Resize(r.Width(), r.Height());
  }
  if (frame_.Empty()) return;
  Canvas canvas(&frame_);
  PaintTree(root_, canvas, {0, 0});
  if (window_) window_->Present(frame_.Pixels().data(), frame_.Width(), frame_.Height());
}

void WindowHost::PaintTree(CWnd* w, const Canvas& parentCanvas, Point origin) {
  if (!w->IsShown()) return;
  Canvas canvas = w == root_ ? parentCanvas : parentCanvas.Sub(w->rect_);
  if (canvas.Clip().Empty()) return;
  w->OnEraseBkgnd(canvas);
  w->OnPaint(canvas);
  // Children are drawn after their parent and in list order, so the last one ends up on top.
  // FindAt walks the list backwards to match.
  for (CWnd* c : w->children_) PaintTree(c, canvas, {origin.x + c->rect_.left, origin.y + c->rect_.top});
}

CWnd* WindowHost::FindAt(CWnd* w, int x, int y) const {
  // x, y in w's own coordinates; later children lie above earlier ones.
  for (auto it = w->children_.rbegin(); it != w->children_.rend(); ++it) {
    CWnd* c = *it;
    if (!c->IsShown()) continue;
    int cx = x - c->rect_.left, cy = y - c->rect_.top;
    // A child that fails its own hit test is passed over, and the point can reach a sibling
    // beneath it.
    if (c->HitTest(cx, cy)) return FindAt(c, cx, cy);
  }
  return w;
}

CWnd* WindowHost::WindowFromPoint(int x, int y) const {
  if (!root_ || !root_->IsShown() || !root_->HitTest(x, y)) return nullptr;
  return FindAt(root_, x, y);
}

bool WindowHost::IsDragPoint(int x, int y) const {
  // The body drags the window; controls keep their clicks.
  return root_ && root_->DragsByBody() && WindowFromPoint(x, y) == root_;
}

Point WindowHost::ToClient(CWnd* w, int x, int y) const {
  for (CWnd* p = w; p && p != root_; p = p->parent_) {
    // With a child at 20,30 in a panel at 100,50, the root point 130,90 becomes 10,10.
    x -= p->rect_.left;
    y -= p->rect_.top;
  }
  return {x, y};
}

void WindowHost::SetFocus(CWnd* w) {
  if (w == focus_) return;
  CWnd* old = focus_;
  focus_ = w;
  if (old) old->OnKillFocus();
  // The old window's handler may have moved the focus elsewhere, so w is told only if it still
  // holds it.
  if (focus_ == w && w) w->OnSetFocus();
  dirty_ = true;
}

void WindowHost::MouseMove(int x, int y) {
  CWnd* target = capture_ ? capture_ : WindowFromPoint(x, y);
  // Hover is frozen during a capture; the window left behind hears of it on the first move after
  // the release.
  if (hover_ && hover_ != target && !capture_) {
    CWnd* old = hover_;
    hover_ = nullptr;
    old->OnMouseLeave();
  }
  if (!target) return;
  if (!capture_) hover_ = target;
  if (target->IsWindowEnabled()) target->OnMouseMove(ToClient(target, x, y));
}

void WindowHost::MouseDown(int x, int y, bool doubleClick) {
  CWnd* target = capture_ ? capture_ : WindowFromPoint(x, y);
  // A disabled window still swallows the press, and nothing behind it receives it.
  if (!target || !target->IsWindowEnabled()) return;
  // Focus moves before the press is delivered, so the previous window can finish its own business
  // first.
  if (target->WantsFocus()) SetFocus(target);
  Point p = ToClient(target, x, y);
  if (doubleClick) target->OnLButtonDblClk(p);
  else target->OnLButtonDown(p);
}

void WindowHost::MouseUp(int x, int y) {
  CWnd* target = capture_ ? capture_ : WindowFromPoint(x, y);
  if (!target || !target->IsWindowEnabled()) return;
  target->OnLButtonUp(ToClient(target, x, y));
}

void WindowHost::MouseLeft() {
  if (hover_ && !capture_) {
    CWnd* old = hover_;
    hover_ = nullptr;
    old->OnMouseLeave();
  }
}

void WindowHost::CollectTabStops(CWnd* w, std::vector<CWnd*>* out) const {
  for (CWnd* c : w->children_) {
    // Hiding or disabling a window takes its whole subtree out of the tab order.
    if (!c->IsShown() || !c->IsWindowEnabled()) continue;
    if (c->WantsFocus()) out->push_back(c);
    CollectTabStops(c, out);
  }
}

void WindowHost::NextTabStop(bool back) {
  std::vector<CWnd*> stops;
  if (root_) CollectTabStops(root_, &stops);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), focus_);
  // Adding size - 1 steps back without going below zero: with 4 stops, back from 0 gives 3 and
  // forward from 3 gives 0. If the focus is on none of them, Tab starts at the first and Shift+Tab
  // at the last.
  size_t i = it == stops.end() ? (back ? stops.size() - 1 : 0)
                               : (size_t(it - stops.begin()) + (back ? stops.size() - 1 : 1)) % stops.size();
  SetFocus(stops[i]);
}

void WindowHost::KeyDown(uint32_t key, bool shift) {
  auto* dialog = dynamic_cast<CDialog*>(root_);
  // The dialog sees a key first, then the focused window. Tab, Enter and Escape get their dialog
  // meaning only if both decline.
  if (dialog && dialog->PreTranslateKey(key)) return;
  if (focus_ && IsLive(focus_) && focus_->OnKeyDown(key)) return;
  if (key == kVkTab) {
    NextTabStop(shift);
  } else if (dialog && key == kVkReturn) {
    dialog->OnCommand(kIdOk, kNotifyClicked, nullptr);
  } else if (dialog && key == kVkEscape) {
    dialog->OnCommand(kIdCancel, kNotifyClicked, nullptr);
  }
}

void WindowHost::Char(char32_t c) {
  if (focus_ && IsLive(focus_)) focus_->OnChar(c);
}

void WindowHost::SetTimer(CWnd* w, int id, int periodMs) {
  // Setting a timer that already exists restarts it, so a window has at most one per id.
  KillTimer(w, id);
  periodMs = std::max(1, periodMs);
  timers_.push_back({w, id, periodMs, std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs)});
}

void WindowHost::KillTimer(CWnd* w, int id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.wnd == w && t.id == id; }),
                timers_.end());
}

bool WindowHost::HasTimer(const CWnd* w, int id) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.wnd == w && t.id == id; });
}

void WindowHost::Post(CWnd* w, uint32_t msg, uintptr_t wParam, intptr_t lParam) { posted_.push_back({w, msg, wParam, lParam}); }

void WindowHost::RunDue() {
  // Messages posted while these run wait for the next turn.
  for (size_t n = posted_.size(); n > 0 && !posted_.empty(); --n) {
    // Copied and removed before the call, because the handler may post more or have entries
    // forgotten. The queue can shrink that way, hence the second loop condition.
    Posted p = posted_.front();
    posted_.pop_front();
    if (IsLive(p.wnd)) p.wnd->OnMessage(p.msg, p.w, p.l);
  }
  auto now = std::chrono::steady_clock::now();
  // Due timers are listed before any handler runs, since OnTimer may add or kill timers and so
  // disturb the vector being walked.
  std::vector<std::pair<CWnd*, int>> due;
  for (Timer& t : timers_) {
    if (t.next <= now) {
      due.push_back({t.wnd, t.id});
      // Counted from now, not from the missed time: a 100 ms timer that is 350 ms late fires once,
      // not several times.
      t.next = now + std::chrono::milliseconds(t.period);
    }
  }
  // An earlier handler may have killed a later timer or its window, so each is looked up again.
  for (auto& [w, id] : due)
    if (HasTimer(w, id)) w->OnTimer(id);
}

bool WindowHost::OpenSystemWindow(std::string* error) {
  if (window_) return true;
  if (!root_) return false;
  Rect r = root_->GetClientRect();
  window_ = pl::gfx::SurfaceWindow::Create(pl::ToUtf8(root_->GetWindowText().c_str()).c_str(), r.Width(), r.Height(),
                                           error);
  if (!window_) return false;
  window_->SetDragTest([this](int x, int y) { return IsDragPoint(x, y); });
  dirty_ = true;
  return true;
}

bool WindowHost::SetTransparentColor(Color key) {
  if (!window_) return false;
  // The shape is taken from the frame's pixels, so these must be up to date first.
  Paint();
  shaped_ = window_->SetShapeKey(frame_.Pixels().data(), frame_.Width(), frame_.Height(), key);
  shapeKey_ = key;
  return shaped_;
}

bool WindowHost::PumpSystemEvents(int waitMs) {
  if (!window_) return true;
  pl::gfx::SurfaceEvent e;
  bool first = true;
  // Only the first call may wait; the rest pass 0 and just empty the queue.
  while (window_->NextEvent(&e, first ? waitMs : 0)) {
    first = false;
    switch (e.kind) {
      case pl::gfx::SurfaceEvent::Kind::Close: return false;
      case pl::gfx::SurfaceEvent::Kind::MouseMove: MouseMove(e.x, e.y); break;
      case pl::gfx::SurfaceEvent::Kind::MouseDown:
        if (e.button == 1) MouseDown(e.x, e.y, e.clicks >= 2);
        break;
      case pl::gfx::SurfaceEvent::Kind::MouseUp:
        if (e.button == 1) MouseUp(e.x, e.y);
        break;
      case pl::gfx::SurfaceEvent::Kind::MouseLeave: MouseLeft(); break;
      case pl::gfx::SurfaceEvent::Kind::KeyDown: KeyDown(e.key, (e.modifiers & 1) != 0); break;
      case pl::gfx::SurfaceEvent::Kind::Text:
        // Text is passed on one 16-bit unit at a time.
        for (char16_t c : pl::FromUtf8(e.text)) Char(c);
        break;
      case pl::gfx::SurfaceEvent::Kind::Exposed:
        if (root_) root_->OnNcPaint();
        dirty_ = true;
        break;
      default: break;
    }
  }
  return true;
}

int WindowHost::RunModal(CDialog* dialog, const std::function<void(WindowHost&)>& eachTurn) {
  dialog->ResetEnd();
  while (!dialog->Ended()) {
    if (eachTurn) eachTurn(*this);
    // The hook may have ended the dialog, in which case no more events are handled.
    if (dialog->Ended()) break;
    if (!PumpSystemEvents(10)) {
      // A request to close counts as Cancel, and the loop ends whatever OnCancel does.
      dialog->OnCancel();
      break;
    }
    RunDue();
    // The system title is set only when the dialog's text differs from the last one sent.
    if (window_ && title_ != dialog->GetWindowText()) {
      title_ = dialog->GetWindowText();
      window_->SetTitle(pl::ToUtf8(title_.c_str()).c_str());
    }
    Paint();
  }
  return dialog->Result();
}

}  // namespace sbx
