// One side of the engine's frame (the update pass or the render pass) on a
// thread of its own, told when to run a pass and waited for with a
// deadline, the two sides around one menu player, and the recording
// device the render side draws on: tests drive the player's update and
// render sides as the engine does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/render/RenderDevice.h"
#include "engine/runtime/ThreadManager.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace plyxtest {

class Side {
 public:
  explicit Side(std::function<void()> pass) : m_pass(std::move(pass)), m_thread([this] { Run(); }) {}
  ~Side() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  void Start() {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_asked;
    m_wake.notify_all();
  }
  // False when the pass did not end within ten seconds.
  bool Wait() {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_done == m_asked; });
  }
  std::thread::id Id() const { return m_thread.get_id(); }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || m_done < m_asked; });
      if (m_stop) return;
      lock.unlock();
      m_pass();
      lock.lock();
      ++m_done;
      m_wake.notify_all();
    }
  }
  std::function<void()> m_pass;
  std::mutex m_lock;
  std::condition_variable m_wake;
  int m_asked = 0, m_done = 0;
  bool m_stop = false;
  std::thread m_thread;
};

// A small recording device, made and given back in the framework's order;
// Get() is null when it could not be made.
class RecordingRenderDevice {
 public:
  RecordingRenderDevice() {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 36;
    if (pl::gfx::CreateRecordingDevice(pp, &m_native) != pl::gfx::kOk) return;
    m_device.reset(new ORV::CRenderDevice);
    pl::gfx::SurfaceDesc desc{};
    ORV::CRenderDevice::OnCreateDevice(m_native, &desc, m_device.get());
    ORV::CRenderDevice::OnResetDevice(m_native, &desc, m_device.get());
  }
  ~RecordingRenderDevice() {
    if (m_device) {
      ORV::CRenderDevice::OnLostDevice(m_device.get());
      ORV::CRenderDevice::OnDestroyDevice(m_device.get());
    }
    m_device.reset();
    pl::gfx::SafeRelease(m_native);
  }
  RecordingRenderDevice(const RecordingRenderDevice&) = delete;
  RecordingRenderDevice& operator=(const RecordingRenderDevice&) = delete;
  ORV::CRenderDevice* Get() const { return m_device.get(); }

 private:
  pl::gfx::IDevice* m_native = nullptr;
  std::unique_ptr<ORV::CRenderDevice> m_device;
};

// The update side runs the job's update (the player's Update after a
// synchronisation), then the test's tick once, then the player's Frame and
// PostFrame; the render side draws the player's 2D world, which advances
// the loading movie in render-only mode, then the test's after-render step.
class EngineSides {
 public:
  EngineSides(ORV::CThreadManager& threads, CKD_ZPlayer& player, ORV::CRenderDevice* device, float step,
              std::function<void()> afterRender = nullptr)
      : m_threads(threads),
        m_player(player),
        m_update([this, step] {
          m_threads.UpdateMT();
          if (m_tick) {
            m_tick();
            m_tick = nullptr;
          }
          m_player.Frame(step);
          m_player.PostFrame();
        }),
        m_render([this, device, step, after = std::move(afterRender)] {
          if (CKD_Z2dManager* world = m_player.Get2dWorld()) world->Render(device, step);
          if (after) after();
        }) {
    m_threads.SynchronizeMT();  // the player's job joins
  }
  // Runs on the update side in the next frame, after the job's update.
  void Tick(std::function<void()> tick) { m_tick = std::move(tick); }
  // One engine frame: both passes (at once, or the update pass first where
  // a test needs a fixed order), then the synchronisation point while
  // neither runs, skipped while the engine does not synchronise. False
  // when a pass did not end within its deadline.
  bool Frame(bool together = true) {
    m_update.Start();
    if (!together && !m_update.Wait()) return false;
    m_render.Start();
    if (!m_update.Wait() || !m_render.Wait()) return false;
    if (m_player.GetThreadSynchronization()) m_threads.SynchronizeMT();
    return true;
  }
  // Frames until done holds, for at most the seconds of real time given.
  bool FramesUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || !Frame()) return false;
    }
    return true;
  }
  std::thread::id UpdateThread() const { return m_update.Id(); }

 private:
  ORV::CThreadManager& m_threads;
  CKD_ZPlayer& m_player;
  std::function<void()> m_tick;
  Side m_update;
  Side m_render;
};

}  // namespace plyxtest
