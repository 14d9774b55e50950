/*
 * Runs the game's window, message queue, graphics device and frames over the pl layer. Init starts
 * the event system and the clocks, CreateWindow records what the window should be, and
 * CreateDevice makes it together with the device. Platform events are translated to window
 * messages and share one locked queue with posted ones; PeekMessage takes them out in order and
 * DispatchMessage passes them to the application's callbacks. Render3DEnvironment paces and runs a
 * single frame. Shutdown releases the device before it stops the events.
 */
#include "engine/runtime/SdlFramework.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/render/EndSession.h"
#include "engine/render/FrameWorkStats.h"
#include "orv/Memory.h"
#include "pl/display.h"
#include "pl/gfx/framework.h"
#include "pl/gfx/window.h"
#include "pl/module.h"
#include "pl/thread.h"
#include "pl/time.h"
#include "pl/utf16.h"

namespace ORV {

namespace {

constexpr uint32_t kWindowMagic = 0x4F525657;  // "ORVW"
// CreateDevice turns an interval other than 1 into 0, so this value means presenting without
// waiting for the display.
constexpr uint32_t kPresentImmediate = 0x80000000u;

// Mouse-key flags of the button messages.
constexpr uintptr_t kMK_LButton = 0x01, kMK_RButton = 0x02, kMK_Shift = 0x04, kMK_Control = 0x08,
                    kMK_MButton = 0x10, kMK_XButton1 = 0x20, kMK_XButton2 = 0x40;

// Puts x in the low 16 bits and y in the next 16. Narrowing to 16 bits first keeps the sign of a
// negative x out of y: (-1, 2) packs to 0x2FFFF, and DispatchMessage reads -1 and 2 back.
intptr_t PackPoint(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                               static_cast<uint16_t>(x));
}

// Reads the buttons and modifiers held at the time of the call, which may be later than the event
// whose message is being dispatched.
uintptr_t MouseKeyFlags() {
  const uint32_t buttons = pl::gfx::MouseButtonsHeld();
  const uint32_t mods = pl::gfx::ModifiersHeld();
  uintptr_t flags = 0;
  if (buttons & pl::gfx::kButtonLeft) flags |= kMK_LButton;
  if (buttons & pl::gfx::kButtonRight) flags |= kMK_RButton;
  if (buttons & pl::gfx::kButtonMiddle) flags |= kMK_MButton;
  if (buttons & pl::gfx::kButtonX1) flags |= kMK_XButton1;
  if (buttons & pl::gfx::kButtonX2) flags |= kMK_XButton2;
  if (mods & pl::gfx::kModShift) flags |= kMK_Shift;
  if (mods & pl::gfx::kModControl) flags |= kMK_Control;
  return flags;
}

}  // namespace

// ---------------------------------------------------------------- event translation

bool InputEventToMessage(const pl::gfx::InputEvent& e, void* window, SWindowMessage* out) {
  using pl::gfx::EventKind;
  using pl::gfx::MouseButton;
  // Cleared first because many cases set nothing but the message. When the answer is false, the
  // message field may be unset and the result must not be used.
  out->window = window;
  out->wParam = 0;
  out->lParam = 0;
  switch (e.kind) {
    case EventKind::Quit:
    // A lost window cannot be asked to close, so it ends the session just as a quit does.
    case EventKind::WindowLost:
      out->message = kWM_EndSession;
      return true;
    case EventKind::Close:
      out->message = kWM_Close;
      return true;
    case EventKind::FocusGained: out->message = kWM_ActivateApp; out->wParam = 1; return true;
    case EventKind::FocusLost: out->message = kWM_ActivateApp; out->wParam = 0; return true;
    case EventKind::Minimized: out->message = kWM_Size; out->wParam = 1; return true;
    // The zero wParam matters: DispatchMessage pauses on a size message with wParam 1 and resumes
    // on other values.
    case EventKind::Restored: out->message = kWM_Size; return true;
    case EventKind::Resized:
      out->message = kWM_Size;
      out->lParam = PackPoint(e.x, e.y);
      return true;
    case EventKind::KeyDown:
    case EventKind::KeyUp: {
      // A key without a code has nothing to report and is dropped.
      if (!e.key) return false;
      const bool down = e.kind == EventKind::KeyDown;
      const bool alt = (e.modifiers & pl::gfx::kModAlt) != 0;
      out->message = alt ? (down ? kWM_SysKeyDown : kWM_SysKeyUp) : (down ? kWM_KeyDown : kWM_KeyUp);
      out->wParam = e.key;
      // The low bits count repeats, bit 29 marks Alt, bit 30 a key that was already down, and bit
      // 31 a release. A plain release gives 0xC0000001, and a repeated press with Alt gives
      // 0x60000001.
      uint32_t l = 1;  // repeat count
      if (alt) l |= 1u << 29;
      if (down && e.repeat) l |= 1u << 30;
      if (!down) l |= 3u << 30;
      out->lParam = static_cast<intptr_t>(l);
      return true;
    }
    case EventKind::ButtonDown:
    case EventKind::ButtonUp: {
      const bool down = e.kind == EventKind::ButtonDown;
      uintptr_t flags = 0;
      switch (e.button) {
        case MouseButton::Left: out->message = down ? kWM_LButtonDown : kWM_LButtonUp; flags = kMK_LButton; break;
        case MouseButton::Right: out->message = down ? kWM_RButtonDown : kWM_RButtonUp; flags = kMK_RButton; break;
        case MouseButton::Middle: out->message = down ? kWM_MButtonDown : kWM_MButtonUp; flags = kMK_MButton; break;
        case MouseButton::X1:
          out->message = down ? kWM_XButtonDown : kWM_XButtonUp;
          // Both extra buttons share one message, so the high word says which one it is.
          flags = kMK_XButton1 | (uintptr_t{1} << 16);
          break;
        case MouseButton::X2:
          out->message = down ? kWM_XButtonDown : kWM_XButtonUp;
          flags = kMK_XButton2 | (uintptr_t{2} << 16);
          break;
        default: return false;
      }
      // A release drops its held-button flag but keeps the high word: X1 sends 0x10020 when
      // pressed and 0x10000 when released.
      out->wParam = down ? flags : (flags & ~uintptr_t{0x7F});
      out->lParam = PackPoint(e.x, e.y);
      return true;
    }
    case EventKind::Wheel: {
      // One notch counts as 120 and travels as a signed 16-bit value in the high word: one notch
      // back is -120, stored as 0xFF880000 and read back by DispatchMessage.
      const int delta = e.wheel * 120;
      out->message = kWM_MouseWheel;
      out->wParam = (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
      out->lParam = PackPoint(e.x, e.y);
      return true;
    }
    case EventKind::MouseMove:
      out->message = kWM_MouseMove;
      out->lParam = PackPoint(e.x, e.y);
      return true;
    default:
      return false;
  }
}

uint32_t ParseFrameRateCeiling(const char* text) {
  // Null, empty text and a leading sign or space all mean no ceiling.
  if (!text || *text < '0' || *text > '9') return 0;
  uint32_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(*c - '0');
    // Checked at each digit, so a long number is refused before it can overflow. "60" gives 60,
    // while "60fps" and "1001" give 0.
    if (value > 1000) return 0;
  }
  return value;
}

uint32_t ChooseFrameRateCeiling(uint32_t testRate, bool window, uint32_t displayHertz) {
  constexpr uint32_t kUnknownDisplayHertz = 60;
  // The test rate wins over the display, also in a headless run. With neither a test rate nor a
  // window the answer is 0, which means unlimited.
  if (testRate) return testRate;
  if (!window) return 0;
  return displayHertz ? displayHertz : kUnknownDisplayHertz;
}

int64_t NextFrameDue(int64_t due, int64_t start, int64_t period) {
  const int64_t next = due + period;
  // Counting from the due time keeps a steady beat: with period 16 and due 100, a start at 103
  // makes the next frame due at 116. A start at 120 has missed that, so the beat restarts at 136
  // and no burst of frames follows to catch up.
  return next < start ? start + period : next;
}

// ---------------------------------------------------------------- framework

CSdlFramework::CSdlFramework()
    : m_bHasWindow(false),
      m_bAdopted(false),
      m_bEventsStarted(false),
      m_bDevice(false),
      m_bPaused(false),
      m_bFixedSize(false),
      m_pInstance(nullptr),
      m_lCreatedResult(0),
      m_iStartCounter(0),
      m_iLastCounter(0),
      m_uFrames(0) {
  m_oWindow.magic = kWindowMagic;
  std::memset(&m_oSettings, 0, sizeof m_oSettings);
  // The queue is reached from polling, posting and Shutdown, all of which take this lock, so it is
  // set up with the object.
  m_oQueueLock.Setup();
}

// Fine after an explicit Shutdown, since the release steps there check whether they still have
// something to release.
CSdlFramework::~CSdlFramework() { Shutdown(0); }

bool CSdlFramework::Init() {
  // Init may run again: the events and the module handle are taken once, while the frame rate and
  // clocks are set anew each time.
  if (!m_bEventsStarted) {
    // The events subsystem also turns SIGINT, SIGTERM and SIGHUP into a
    // quit event, so a headless run can be stopped cleanly.
    std::string why;
    if (!pl::gfx::StartEvents(&why)) {
      std::fprintf(stderr, "Engine: the event system could not start: %s\n", why.c_str());
      return false;
    }
    m_bEventsStarted = true;
  }
  if (!m_pInstance) m_pInstance = pl::ModuleFind(nullptr);
  m_uTestFrameRate = ParseFrameRateCeiling(std::getenv("ORV_TEST_FRAME_RATE"));
  // Holds until CreateDevice knows whether there is a window and how fast its display runs.
  m_uFrameRateCeiling = m_uTestFrameRate;
  // The first frame is due at once, and its elapsed time counts from here.
  m_iStartCounter = m_iLastCounter = m_iFrameDue = pl::PerfCounter();
  return true;
}

// Only windows of this framework can be adopted.
bool CSdlFramework::SetWindow(void* window) {
  if (window != &m_oWindow) return false;
  m_bAdopted = true;
  return true;
}

bool CSdlFramework::GetClientSize(void* window, uint32_t* width, uint32_t* height) {
  if (window != &m_oWindow || !m_bHasWindow) return false;
  // Before the graphics framework can give a size, callers get 640 by 480 so that they have
  // something to lay out with.
  if (pl::gfx::Framework::Instance().GetClientSize(width, height)) return true;
  *width = 640;
  *height = 480;
  return true;
}

bool CSdlFramework::CreateWindow(const char16_t* title, bool fixedSize) {
  m_sTitle = title ? pl::ToUtf8(title) : std::string("ORVD3DWnd");
  m_bFixedSize = fixedSize;
  // No window appears yet. The title and the fixed-size wish are kept for CreateDevice, and from
  // here on GetWindow answers a handle.
  m_bHasWindow = true;
  return true;
}

// The handle is the address of a member, so it is valid no longer than this framework and is the
// one value SetWindow accepts.
void* CSdlFramework::GetWindow() { return m_bHasWindow ? &m_oWindow : nullptr; }
void* CSdlFramework::GetInstance() { return m_pInstance; }

// The callbacks are stored with their context and looked up when needed, so this one must be set
// before CreateDevice to take part in it. Null means there is nothing to create, which counts as
// success.
void CSdlFramework::SetCallbackDeviceCreated(PFN_DeviceCreatedCallback f, void* c) {
  m_pfnCreated = f;
  m_pCreatedContext = c;
}
void CSdlFramework::SetCallbackDeviceReset(PFN_DeviceResetCallback f, void* c) {
  m_pfnReset = f;
  m_pResetContext = c;
}
void CSdlFramework::SetCallbackDeviceLost(PFN_DeviceLostCallback f, void* c) {
  m_pfnLost = f;
  m_pLostContext = c;
}
void CSdlFramework::SetCallbackDeviceDestroyed(PFN_DeviceDestroyedCallback f, void* c) {
  m_pfnDestroyed = f;
  m_pDestroyedContext = c;
}
void CSdlFramework::SetCallbackDeviceAcceptable(PFN_DeviceAcceptableCallback f, void* c) {
  m_pfnAcceptable = f;
  m_pAcceptableContext = c;
}
// Called inside CreateDevice with the filled settings, so it has to be in place before that.
void CSdlFramework::SetCallbackModifyDeviceSettings(PFN_ModifyDeviceSettingsCallback f, void* c) {
  m_pfnModify = f;
  m_pModifyContext = c;
}
void CSdlFramework::SetCallbackMsgProc(PFN_WindowMessageCallback f, void* c) {
  m_pfnMsgProc = f;
  m_pMsgProcContext = c;
}
void CSdlFramework::SetCallbackKeyboard(PFN_KeyboardCallback f, void* c) {
  m_pfnKeyboard = f;
  m_pKeyboardContext = c;
}
void CSdlFramework::SetCallbackMouse(PFN_MouseCallback f, void* c) {
  m_pfnMouse = f;
  m_pMouseContext = c;
}
void CSdlFramework::SetCallbackFrameMove(PFN_FrameMoveHandler f, void* c) {
  m_pfnFrameMove = f;
  m_pFrameMoveContext = c;
}
void CSdlFramework::SetCallbackFrameRender(PFN_FrameRenderHandler f, void* c) {
  m_pfnFrameRender = f;
  m_pFrameRenderContext = c;
}

// The graphics framework calls back with a plain pointer, which is this object. The result is also
// kept in m_lCreatedResult, where CreateDevice checks it once the device exists.
int32_t CSdlFramework::OnCreated(pl::gfx::IDevice* device, const pl::gfx::SurfaceDesc* desc, void* self) {
  CSdlFramework* f = static_cast<CSdlFramework*>(self);
  f->m_lCreatedResult = f->m_pfnCreated ? f->m_pfnCreated(device, desc, f->m_pCreatedContext) : 0;
  return static_cast<int32_t>(f->m_lCreatedResult);
}
int32_t CSdlFramework::OnReset(pl::gfx::IDevice* device, const pl::gfx::SurfaceDesc* desc, void* self) {
  CSdlFramework* f = static_cast<CSdlFramework*>(self);
  if (f->m_pfnReset) f->m_pfnReset(device, desc, f->m_pResetContext);
  // The application's reset callback cannot fail the reset: the answer is 0 whatever it does.
  return 0;
}
void CSdlFramework::OnLost(void* self) {
  CSdlFramework* f = static_cast<CSdlFramework*>(self);
  if (f->m_pfnLost) f->m_pfnLost(f->m_pLostContext);
}
void CSdlFramework::OnDestroyed(void* self) {
  CSdlFramework* f = static_cast<CSdlFramework*>(self);
  if (f->m_pfnDestroyed) f->m_pfnDestroyed(f->m_pDestroyedContext);
}

bool CSdlFramework::CreateDevice(bool windowed, uint32_t width, uint32_t height) {
  // With a device in place the call succeeds and ignores the new size and mode.
  if (m_bDevice) return true;
  pl::gfx::Framework& gfx = pl::gfx::Framework::Instance();
  // A window where a display exists, headless otherwise.
  const bool window = pl::HasDisplay();

  SDeviceSettings& s = m_oSettings;
  std::memset(&s, 0, sizeof s);
  s.adapterFormat = kFormatX8R8G8B8;
  s.pp.backBufferWidth = width;
  s.pp.backBufferHeight = height;
  s.pp.backBufferFormat = kFormatX8R8G8B8;
  s.pp.backBufferCount = 1;
  s.pp.swapEffect = 1;
  s.pp.deviceWindow = GetWindow();
  s.pp.windowed = windowed;
  s.pp.enableAutoDepthStencil = true;
  s.pp.autoDepthStencilFormat = kFormatD24S8;
  // A window waits for the display; a headless run has none to wait for.
  s.pp.presentationInterval = window ? 1 : kPresentImmediate;
  // The application may change the settings here, so the code below reads them from s and not from
  // the arguments.
  if (m_pfnModify) m_pfnModify(&s, m_pModifyContext);

  pl::gfx::DeviceSettings ds;
  ds.title = m_sTitle.empty() ? nullptr : m_sTitle.c_str();
  // A size of 0, from the caller or the application's hook, becomes 640 by 480.
  ds.width = s.pp.backBufferWidth ? s.pp.backBufferWidth : 640;
  ds.height = s.pp.backBufferHeight ? s.pp.backBufferHeight : 480;
  ds.windowed = s.pp.windowed;
  ds.fixedSizeWindow = m_bFixedSize;
  ds.presentInterval = s.pp.presentationInterval == 1 ? 1 : 0;
  ds.backBufferFormat = static_cast<pl::gfx::Format>(s.pp.backBufferFormat);
  if (s.pp.enableAutoDepthStencil) ds.depthStencilFormat = static_cast<pl::gfx::Format>(s.pp.autoDepthStencilFormat);

  // Registered before the device is made, because the created callback can already run during
  // gfx.CreateDevice.
  gfx.SetDeviceCreatedCallback(&OnCreated, this);
  gfx.SetDeviceResetCallback(&OnReset, this);
  gfx.SetDeviceLostCallback(&OnLost, this);
  gfx.SetDeviceDestroyedCallback(&OnDestroyed, this);
  gfx.SetBackend(window ? pl::gfx::FrameworkBackend::WindowGL : pl::gfx::FrameworkBackend::HeadlessGL);
  // Cleared so that a failure left by an earlier attempt does not fail this one.
  m_lCreatedResult = 0;
  pl::gfx::Result r = gfx.CreateDevice(ds);
  // A window that cannot be made falls back to headless, unless PL_GFX_BACKEND is set: then the
  // backend was picked on purpose and the failure is reported.
  if (pl::gfx::Failed(r) && window && !std::getenv("PL_GFX_BACKEND")) {
    std::fprintf(stderr, "Engine: no window device (%s); rendering headless\n", gfx.LastError().c_str());
    gfx.SetBackend(pl::gfx::FrameworkBackend::HeadlessGL);
    r = gfx.CreateDevice(ds);
  }
  if (pl::gfx::Failed(r)) {
    std::fprintf(stderr, "Engine: the graphics device could not be created: %s\n", gfx.LastError().c_str());
    // The graphics framework is a shared instance that can outlive this object, so it must not
    // keep pointers to it.
    gfx.SetDeviceCreatedCallback(nullptr, nullptr);
    gfx.SetDeviceResetCallback(nullptr, nullptr);
    gfx.SetDeviceLostCallback(nullptr, nullptr);
    gfx.SetDeviceDestroyedCallback(nullptr, nullptr);
    return false;
  }
  // Set before the result is checked, since ReleaseDevice does nothing while this is false.
  m_bDevice = true;
  // Objects the application could not make for the new device fail the
  // creation, as a device that could not be made does.
  if (m_lCreatedResult < 0) {
    std::fprintf(stderr, "Engine: the objects of the new graphics device could not be created\n");
    ReleaseDevice();
    return false;
  }

  // Without a window nobody can close it: the player learns how the run ends.
  if (gfx.GetBackend() == pl::gfx::FrameworkBackend::HeadlessGL)
    std::fprintf(stderr, "Engine: no window; the game runs headless until Ctrl+C (SIGINT) or SIGTERM ends it\n");
  // Full screen at the stored refresh rate.
  if (gfx.GetWindow() && !s.pp.windowed && s.pp.fullScreenRefreshRate)
    pl::gfx::SetFullScreenRefreshRate(gfx.GetWindow(), s.pp.fullScreenRefreshRate);
  // Asked after the mode is set: the ceiling is the rate the display shows.
  m_uFrameRateCeiling = ChooseFrameRateCeiling(m_uTestFrameRate, gfx.GetWindow() != nullptr,
                                               pl::gfx::WindowRefreshRate(gfx.GetWindow()));
  return true;
}

// Null once the device is released, so callers ask again instead of keeping the pointer.
void* CSdlFramework::GetDevice() { return m_bDevice ? pl::gfx::Framework::Instance().GetDevice() : nullptr; }

void CSdlFramework::PollSdlEvents() {
  if (!m_bEventsStarted) return;
  pl::gfx::InputEvent e;
  while (pl::gfx::PollEvent(&e)) {
    SWindowMessage message;
    if (InputEventToMessage(e, GetWindow(), &message)) {
      // The lock is taken for each message and not for the whole loop, so another thread that
      // posts waits for one insertion at most.
      CMutexAutoLock lock(m_oQueueLock);
      m_queue.push_back(message);
    }
  }
}

bool CSdlFramework::PeekMessage(SWindowMessage* message) {
  // Polled before the lock is taken, because PollSdlEvents takes the same lock. New events land
  // behind messages already waiting, so the order is first in, first out.
  PollSdlEvents();
  CMutexAutoLock lock(m_oQueueLock);
  if (m_queue.empty()) return false;
  *message = m_queue[0];
  m_queue.erase(m_queue.begin());
  return true;
}

bool CSdlFramework::PostMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CMutexAutoLock lock(m_oQueueLock);
  // Answers whether the queue took the message.
  return m_queue.push_back(SWindowMessage{window, message, wParam, lParam});
}

void CSdlFramework::DispatchMessage(const SWindowMessage& m) {
  // The application's hook sees the message first and can stop it, which also skips the pause,
  // resize and quit handling below.
  if (m_pfnMsgProc) {
    bool noFurtherProcessing = false;
    m_pfnMsgProc(m.window, m.message, m.wParam, m.lParam, &noFurtherProcessing, m_pMsgProcContext);
    if (noFurtherProcessing) return;
  }
  switch (m.message) {
    case kWM_KeyDown:
    case kWM_KeyUp:
    case kWM_SysKeyDown:
    case kWM_SysKeyUp:
      if (m_pfnKeyboard) {
        const bool down = m.message == kWM_KeyDown || m.message == kWM_SysKeyDown;
        // The Alt bit that InputEventToMessage put into lParam.
        const bool alt = (static_cast<uint32_t>(m.lParam) & (1u << 29)) != 0;
        m_pfnKeyboard(static_cast<uint32_t>(m.wParam), down, alt, m_pKeyboardContext);
      }
      break;
    case kWM_LButtonDown:
    case kWM_LButtonUp:
    case kWM_RButtonDown:
    case kWM_RButtonUp:
    case kWM_MButtonDown:
    case kWM_MButtonUp:
    case kWM_XButtonDown:
    case kWM_XButtonUp:
    case kWM_MouseWheel:
      if (m_pfnMouse) {
        // Button states come from the devices now; the message itself supplies the wheel and the
        // position.
        const uintptr_t keys = MouseKeyFlags();
        const int wheel = m.message == kWM_MouseWheel ? static_cast<int16_t>(m.wParam >> 16) : 0;
        m_pfnMouse((keys & kMK_LButton) != 0, (keys & kMK_RButton) != 0, (keys & kMK_MButton) != 0,
                   (keys & kMK_XButton1) != 0, (keys & kMK_XButton2) != 0, wheel,
                   static_cast<int16_t>(m.lParam & 0xFFFF), static_cast<int16_t>((m.lParam >> 16) & 0xFFFF),
                   m_pMouseContext);
      }
      break;
    case kWM_Size:
      m_bPaused = m.wParam == 1;
      // A restored or resized window may have a new size, so the device is checked; while
      // minimised there is no useful size to follow.
      if (!m_bPaused) CheckForWindowSizeChange();
      break;
    case kWM_Close:
    case kWM_EndSession:
      // Closing is a request that the hook above can refuse. Otherwise it becomes a quit message
      // at the end of the queue, so messages already waiting are still handled. PostMessage takes
      // the queue lock, so a dispatch must not run with it held.
      PostMessage(m.window, kWM_Quit, 0, 0);
      break;
    default:
      break;
  }
}

void CSdlFramework::Render3DEnvironment() {
  const double frequency = static_cast<double>(pl::PerfFrequency());
  int64_t now = pl::PerfCounter();
  // Under a frame-rate ceiling a frame starts no sooner than it is due; a
  // frame that took longer starts at once.
  if (m_uFrameRateCeiling) {
    // The clock is read again after each sleep, and a sleep that ended early is followed by
    // another.
    while (now < m_iFrameDue) {
      std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(m_iFrameDue - now) / frequency));
      now = pl::PerfCounter();
    }
    // The period is in counter ticks, rounded down: at 1,000,000 ticks per second and a ceiling of
    // 60 it is 16666.
    m_iFrameDue = NextFrameDue(m_iFrameDue, now, static_cast<int64_t>(frequency / m_uFrameRateCeiling));
  }
  // Time runs from Init, and elapsed from the start of the previous frame, so the wait above is
  // part of it.
  const double time = static_cast<double>(now - m_iStartCounter) / frequency;
  const float elapsed = static_cast<float>(static_cast<double>(now - m_iLastCounter) / frequency);
  // Updated for paused frames too, so the first frame after a restore does not see the whole pause
  // as elapsed time.
  m_iLastCounter = now;

  // The frame's work, measured: in the engine's threaded mode the frame
  // move draws too.
  auto* device = static_cast<pl::gfx::IDevice*>(GetDevice());
  ORV::CFrameWorkStats& stats = ORV::CFrameWorkStats::Instance();
  // Asked once per frame, so a switch made by a callback cannot leave BeginFrame without its
  // EndFrame.
  const bool measured = stats.IsEnabled();
  if (measured) stats.BeginFrame(device);
  if (m_pfnFrameMove) m_pfnFrameMove(time, elapsed, m_pFrameMoveContext);
  device = static_cast<pl::gfx::IDevice*>(GetDevice());  // the frame move may have released it
  // While paused the game still moves on, but nothing is drawn or presented and the frame is not
  // counted.
  if (m_bPaused) {
    if (measured) stats.EndFrame(device);
    pl::SleepMs(16);  // nothing to show while minimised
    return;
  }
  // The device may be null here, so the render callback has to cope with that.
  if (m_pfnFrameRender) m_pfnFrameRender(device, time, elapsed, m_pFrameRenderContext);
  // Checked again because the render callback may have released the device.
  if (m_bDevice) pl::gfx::Framework::Instance().Present();
  if (measured) stats.EndFrame(device);
  ++m_uFrames;
}

void CSdlFramework::CheckForWindowSizeChange() {
  if (m_bDevice) pl::gfx::Framework::Instance().CheckForWindowSizeChange();
}

// The window goes without a close message through the application's hook:
// by now the module that installed the hook may be gone.
void CSdlFramework::ReleaseDevice() {
  if (!m_bDevice) return;
  pl::gfx::Framework& gfx = pl::gfx::Framework::Instance();
  // The callbacks stay registered during the shutdown, so lost and destroyed notices raised by it
  // still reach the application. They are cleared right after.
  gfx.Shutdown();
  gfx.SetDeviceCreatedCallback(nullptr, nullptr);
  gfx.SetDeviceResetCallback(nullptr, nullptr);
  gfx.SetDeviceLostCallback(nullptr, nullptr);
  gfx.SetDeviceDestroyedCallback(nullptr, nullptr);
  m_bDevice = false;
}

void CSdlFramework::Shutdown(int) {
  // The device goes first, while the event system its window relies on is still running.
  ReleaseDevice();
  m_bHasWindow = false;
  // These callbacks may point into application code that is unloaded after this, so none of them
  // is kept.
  m_pfnMsgProc = nullptr;
  m_pfnKeyboard = nullptr;
  m_pfnMouse = nullptr;
  m_pfnFrameMove = nullptr;
  m_pfnFrameRender = nullptr;
  {
    CMutexAutoLock lock(m_oQueueLock);
    // Waiting messages carry this window's handle and mean nothing after the shutdown.
    m_queue.clear();
  }
  if (m_bEventsStarted) {
    pl::gfx::StopEvents();
    m_bEventsStarted = false;
  }
  if (m_pInstance) {
    // Pairs with the ModuleFind in Init; clearing the handle lets a later Init fetch it again.
    pl::ModuleUnload(m_pInstance);
    m_pInstance = nullptr;
  }
}

// ---------------------------------------------------------------- the default framework

IWindowFramework* CreateDefaultWindowFramework() {
  // Made with the engine's allocator, so it has to be freed through DestroyDefaultWindowFramework
  // and not with a plain delete.
  return GMemNew<CSdlFramework>(gmem, __FILE__, __LINE__, __func__);
}

void DestroyDefaultWindowFramework(IWindowFramework* framework) { GMemDelete(gmem, framework); }

}  // namespace ORV
