// A scripted window framework for the engine's tests: it makes no window or
// device of its own, runs a given number of frames with a fixed time step and
// then posts the quit message, and writes what happens into a shared log.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/render/Framework.h"
#include "pl/gfx/device.h"

namespace rt_test {

// A log the main thread and the update thread may both write.
class EventLog {
 public:
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(entry);
  }
  // The copy is made while the lock is held, so a test can walk the result while another thread
  // keeps adding to the log.
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_entries;
};

// The engine registers its callbacks in the slots, CreateDevice calls modify, created and reset in
// that order, and one Render3DEnvironment call plays one frame. The end of the run arrives as a
// kWM_Quit message in the queue, which the driving loop has to fetch with PeekMessage.
class FakeFramework : public ORV::IWindowFramework {
 public:
  explicit FakeFramework(EventLog* log) : m_log(log) {}
  // A device still held here is released without the lost and destroyed callbacks; those come from
  // Shutdown alone.
  ~FakeFramework() override { pl::gfx::SafeRelease(m_device); }

  // Settings of the script.
  unsigned quitAfterFrames = 1;
  uint32_t frameRateCeiling = 0;  // what the framework says it draws at most
  bool failInit = false;
  bool failCreateWindow = false;
  bool failCreateDevice = false;
  // The device: the recording device (no pixels), or with headlessGL an
  // OpenGL device of that size without a window (llvmpipe without a GPU);
  // deviceError says why one could not be made.
  bool headlessGL = false;
  uint32_t glWidth = 64, glHeight = 64;
  std::string deviceError;
  bool paused = false;
  uint32_t clientWidth = 800, clientHeight = 600;
  double timeStep = 0.02;

  // What the engine did.
  std::u16string title;
  bool fixedSize = false;
  void* adopted = nullptr;
  unsigned frames = 0;
  bool shutDown = false;

  bool Init() override { return !failInit; }
  bool SetWindow(void* window) override {
    adopted = window;
    return true;
  }
  bool GetClientSize(void*, uint32_t* w, uint32_t* h) override {
    *w = clientWidth;
    *h = clientHeight;
    return true;
  }
  bool CreateWindow(const char16_t* t, bool fixed) override {
    if (failCreateWindow) return false;
    title = t;
    fixedSize = fixed;
    m_hasWindow = true;
    return true;
  }
  // Once CreateWindow has succeeded the handle is this object's own address, which is not null and
  // wins over a window given to SetWindow.
  void* GetWindow() override { return m_hasWindow ? this : adopted; }
  void* GetInstance() override { return reinterpret_cast<void*>(0x1); }

  void SetCallbackDeviceCreated(ORV::PFN_DeviceCreatedCallback f, void* c) override { created = {f, c}; }
  void SetCallbackDeviceReset(ORV::PFN_DeviceResetCallback f, void* c) override { reset = {f, c}; }
  void SetCallbackDeviceLost(ORV::PFN_DeviceLostCallback f, void* c) override { lost = {f, c}; }
  void SetCallbackDeviceDestroyed(ORV::PFN_DeviceDestroyedCallback f, void* c) override { destroyed = {f, c}; }
  void SetCallbackDeviceAcceptable(ORV::PFN_DeviceAcceptableCallback f, void* c) override { acceptable = {f, c}; }
  void SetCallbackModifyDeviceSettings(ORV::PFN_ModifyDeviceSettingsCallback f, void* c) override {
    modify = {f, c};
  }
  void SetCallbackMsgProc(ORV::PFN_WindowMessageCallback f, void* c) override { msgProc = {f, c}; }
  void SetCallbackKeyboard(ORV::PFN_KeyboardCallback f, void* c) override { keyboard = {f, c}; }
  void SetCallbackMouse(ORV::PFN_MouseCallback f, void* c) override { mouse = {f, c}; }
  void SetCallbackFrameMove(ORV::PFN_FrameMoveHandler f, void* c) override { frameMove = {f, c}; }
  void SetCallbackFrameRender(ORV::PFN_FrameRenderHandler f, void* c) override { frameRender = {f, c}; }

  // The asked size ends up in settings, for the modify callback and the test to read, while the
  // device takes its own: a request for 800 by 600 makes a recording device of 16 by 16, or a GL
  // one of glWidth by glHeight.
  bool CreateDevice(bool windowed, uint32_t width, uint32_t height) override {
    if (failCreateDevice) return false;
    settings = ORV::SDeviceSettings{};
    settings.pp.windowed = windowed;
    settings.pp.backBufferWidth = width;
    settings.pp.backBufferHeight = height;
    if (modify.f) modify.f(&settings, modify.c);
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = headlessGL ? glWidth : 16;
    pp.backBufferHeight = headlessGL ? glHeight : 16;
    if (headlessGL) {
      pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
      if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &m_device, &deviceError))) return false;
    } else if (pl::gfx::Failed(pl::gfx::CreateRecordingDevice(pp, &m_device))) {
      return false;
    }
    // Created runs before reset, and both get the finished m_device with null as the second
    // argument. A failed creation has returned earlier, so neither runs then.
    if (created.f) created.f(m_device, nullptr, created.c);
    if (reset.f) reset.f(m_device, nullptr, reset.c);
    return true;
  }
  void* GetDevice() override { return m_device; }
  pl::gfx::IDevice* Device() { return m_device; }
  void* GetD3DObject() override { return nullptr; }

  bool PeekMessage(ORV::SWindowMessage* message) override {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty()) return false;
    *message = m_queue.front();
    m_queue.pop_front();
    return true;
  }
  void DispatchMessage(const ORV::SWindowMessage& m) override {
    bool stop = false;
    if (msgProc.f) msgProc.f(m.window, m.message, m.wParam, m.lParam, &stop, msgProc.c);
    // A handler that sets stop keeps the window open, because kWM_Close is then not turned into
    // kWM_Quit. PostMessage takes m_queueMutex, so this must not run with that lock held.
    if (!stop && m.message == ORV::kWM_Close) PostMessage(m.window, ORV::kWM_Quit, 0, 0);
  }
  bool PostMessage(void* window, uint32_t message, uintptr_t w, intptr_t l) override {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(ORV::SWindowMessage{window, message, w, l});
    return true;
  }

  void Render3DEnvironment() override {
    // The time is worked out from the frame count instead of being summed, so rounding does not
    // build up: at 0.02 the first frame gets 0.02 and the third 0.06.
    const double time = timeStep * (frames + 1);
    const float elapsed = static_cast<float>(timeStep);
    if (frameMove.f) frameMove.f(time, elapsed, frameMove.c);
    // Pausing skips the render callback but not the frame move, the log entry or the count, so a
    // paused run still reaches its quit.
    if (!paused && frameRender.f) frameRender.f(GetDevice(), time, elapsed, frameRender.c);
    m_log->Add("present");
    ++frames;
    // The check follows the increment, so a quitAfterFrames of 0 ends after one frame just as 1
    // does.
    if (frames >= quitAfterFrames) PostMessage(nullptr, ORV::kWM_Quit, 0, 0);
  }
  bool IsRenderingPaused() override { return paused; }
  uint32_t GetFrameRateCeiling() const override { return frameRateCeiling; }
  void CheckForWindowSizeChange() override { m_log->Add("size check"); }
  void Shutdown(int) override {
    m_log->Add("framework shutdown");
    if (m_device) {
      // These run while m_device is still held, so the engine can let go of its resources before
      // the release below.
      if (lost.f) lost.f(lost.c);
      if (destroyed.f) destroyed.f(destroyed.c);
    }
    pl::gfx::SafeRelease(m_device);
    shutDown = true;
  }

  // The slots are public so that a test can fire a callback itself; the framework stores keyboard,
  // mouse and acceptable but does not call them.
  template <class F>
  struct Slot {
    F f = nullptr;
    void* c = nullptr;
  };
  Slot<ORV::PFN_DeviceCreatedCallback> created;
  Slot<ORV::PFN_DeviceResetCallback> reset;
  Slot<ORV::PFN_DeviceLostCallback> lost;
  Slot<ORV::PFN_DeviceDestroyedCallback> destroyed;
  Slot<ORV::PFN_DeviceAcceptableCallback> acceptable;
  Slot<ORV::PFN_ModifyDeviceSettingsCallback> modify;
  Slot<ORV::PFN_WindowMessageCallback> msgProc;
  Slot<ORV::PFN_KeyboardCallback> keyboard;
  Slot<ORV::PFN_MouseCallback> mouse;
  Slot<ORV::PFN_FrameMoveHandler> frameMove;
  Slot<ORV::PFN_FrameRenderHandler> frameRender;
  ORV::SDeviceSettings settings{};

 private:
  // Borrowed: the log must outlive the calls that write to it.
  EventLog* m_log;
  bool m_hasWindow = false;
  pl::gfx::IDevice* m_device = nullptr;
  std::mutex m_queueMutex;
  std::deque<ORV::SWindowMessage> m_queue;
};

}  // namespace rt_test
