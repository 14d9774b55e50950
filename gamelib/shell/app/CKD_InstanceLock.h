// One copy of the game at a time per player: the running game holds the
// exclusive lock of a small file in the player's settings folder for as
// long as it runs. A second copy finds the lock taken and does not start;
// the lock ends with the process, so a crashed game never leaves it behind.
#pragma once

#include <string>

class CKD_InstanceLock {
 public:
  enum EResult {
    eLock_Held,     // this process holds the lock now
    eLock_Taken,    // another copy of the game holds it
    eLock_Unusable  // the lock file cannot be made (no such folder, no rights)
  };
  static constexpr const char* kFileName = "qrb2009.lock";

  CKD_InstanceLock() = default;
  ~CKD_InstanceLock() { Release(); }
  CKD_InstanceLock(const CKD_InstanceLock&) = delete;
  CKD_InstanceLock& operator=(const CKD_InstanceLock&) = delete;

  // Takes the lock of folder's lock file (the folder is made when missing).
  EResult Acquire(const std::string& folder);
  void Release();
  bool IsHeld() const { return m_iHandle >= 0; }

 private:
  int m_iHandle = -1;
};
