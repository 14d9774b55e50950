/*
 * Hands out one process-wide lock, built on first use.
 */
#include "gamelib/onlineservices/util/OlsModuleLock.h"

namespace OnlineSvc {

pl::CriticalSection& OlsQrNatLock() {
  static pl::CriticalSection lock;
  return lock;
}

}  // namespace OnlineSvc
