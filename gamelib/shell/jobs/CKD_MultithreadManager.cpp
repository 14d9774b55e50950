/*
 * Puts the IObject listener operations under one mutex, so that they exclude one another.
 */
#include "gamelib/shell/jobs/CKD_MultithreadManager.h"

CKD_MultithreadManager::~CKD_MultithreadManager() {
  std::lock_guard<std::mutex> hold(m_oLock);
  IObject::RemoveAllListeners();
}

bool CKD_MultithreadManager::AddListener(IObject* listener) {
  std::lock_guard<std::mutex> hold(m_oLock);
  return IObject::AddListener(listener);
}

void CKD_MultithreadManager::RemoveListener(IObject* listener) {
  std::lock_guard<std::mutex> hold(m_oLock);
  IObject::RemoveListener(listener);
}

void CKD_MultithreadManager::RemoveAllListeners() {
  std::lock_guard<std::mutex> hold(m_oLock);
  IObject::RemoveAllListeners();
}

void CKD_MultithreadManager::NotifyListeners(int32_t a, int32_t b) {
  // The mutex is not recursive: nothing reached from the base call may call this manager again on
  // the same thread.
  std::lock_guard<std::mutex> hold(m_oLock);
  IObject::NotifyListeners(a, b);
}
