// CKD_MultithreadManager: an IObject whose listener operations may be
// called from any thread; each runs under the manager's own lock, and no
// other lock is taken while it is held. The application makes one and keeps
// it for the life of the process.
#pragma once

#include <cstdint>
#include <mutex>

#include "libs/genericlib/IObject.h"

class CKD_MultithreadManager : public IObject {
 public:
  CKD_MultithreadManager() = default;
  ~CKD_MultithreadManager() override;

  bool AddListener(IObject* listener) override;
  void RemoveListener(IObject* listener) override;
  void RemoveAllListeners() override;
  void NotifyListeners(int32_t a, int32_t b) override;

 private:
  std::mutex m_oLock;
};
