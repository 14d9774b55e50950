/*
 * Ties the lock to an open file handle: Acquire keeps the handle, and Release closes it.
 */
#include "gamelib/shell/app/CKD_InstanceLock.h"

#include <cerrno>

#include "pl/file.h"

CKD_InstanceLock::EResult CKD_InstanceLock::Acquire(const std::string& folder) {
  // A second call keeps the first lock, even when it names another folder.
  if (IsHeld()) return eLock_Held;
  if (folder.empty()) return eLock_Unusable;
  std::string path;
  pl::ResolvePath(folder.c_str(), &path);
  pl::MakeDirectories(path.c_str());
  if (path.back() != '/') path += '/';
  path += kFileName;
  int error = 0;
  const int handle = pl::HandleOpen(path.c_str(), pl::HandleMode::OpenOrCreate, &error);
  if (handle == pl::kNoHandle) return eLock_Unusable;
  if (!pl::HandleTryLock(handle, &error)) {
    pl::HandleClose(handle);
    // Only a would-block error means another holder; any other failure answers unusable.
    return error == EWOULDBLOCK || error == EAGAIN ? eLock_Taken : eLock_Unusable;
  }
  m_iHandle = handle;
  return eLock_Held;
}

void CKD_InstanceLock::Release() {
  if (m_iHandle < 0) return;
  pl::HandleClose(m_iHandle);
  m_iHandle = -1;
}
