// NET::NetSessionOperation: a procedure of the matchmaker that spans
// frames, as a small step machine advanced once a frame. Step 252 is "just
// built", 254 idle, 255 failed (the failure is reported the next frame it
// is run); other steps are the operation's own. A failure is a stored
// (code, reason) pair, never an exception.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"

namespace NET {

class NetMatchMakerBase;

class QRB_API NetSessionOperation {
 public:
  static constexpr uint32_t STEP_NEW = 252;
  static constexpr uint32_t STEP_IDLE = 254;
  static constexpr uint32_t STEP_FAILED = 255;

  NetSessionOperation(NetMatchMakerBase& owner, const char* name) : m_mm(owner), m_name(name) {}
  virtual ~NetSessionOperation() = default;

  virtual void Start() = 0;
  virtual void Reset() { m_step = STEP_IDLE; }
  virtual void Update(float dt) = 0;
  virtual void OnFailed();

  void Fail(uint32_t code, uint32_t reason) {
    m_code = code;
    m_reason = reason;
    m_step = STEP_FAILED;
  }
  const char* GetName() const { return m_name; }
  uint32_t GetStep() const { return m_step; }
  uint32_t GetCode() const { return m_code; }
  uint32_t GetReason() const { return m_reason; }
  bool IsRunning() const { return m_running; }

 protected:
  friend class NetMatchMakerBase;
  NetMatchMakerBase& m_mm;
  uint32_t m_code = 0;
  uint32_t m_reason = 0;
  const char* m_name;
  uint32_t m_step = STEP_NEW;
  bool m_running = false;
};

}  // namespace NET
