// The one lock around query reporting and NAT negotiation. Both modules are
// entered from the game thread (datagrams handed over by the transport, the
// joining side's negotiation) and from the online-service worker (think,
// hosting start and stop), so every public entry of either module holds
// this lock for the whole call. It is recursive: query reporting starts
// negotiations and steps them from inside its own calls. Callbacks run
// under it and may take the system's data lock (this lock first, never
// the other way round).
#pragma once

#include "pl/thread.h"

namespace OnlineSvc {

pl::CriticalSection& OlsQrNatLock();

}  // namespace OnlineSvc
