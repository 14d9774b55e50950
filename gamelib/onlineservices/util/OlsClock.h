// The online-service modules' millisecond clock. It is the platform's tick
// count unless a test installs its own source, so that time-outs of two
// minutes (presence keep-alive, peer expiry) can be tested without waiting.
#pragma once
#include <cstdint>

namespace OnlineSvc {

uint32_t OlsTickNow();
// nullptr restores the platform clock.
void OlsSetTickSource(uint32_t (*source)());

}  // namespace OnlineSvc
