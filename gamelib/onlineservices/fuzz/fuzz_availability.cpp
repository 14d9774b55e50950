// The availability answer and the fixed certificate form on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/availability/Availability.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OnlineSvc::AvailabilityParseAnswer(data, size);
  OnlineSvc::AuthCertificate c;
  if (OnlineSvc::AuthDeserializeCertificate(data, size, &c)) {
    uint8_t back[OnlineSvc::kAuthCertificateBytes];
    OnlineSvc::AuthSerializeCertificate(c, back);
  }
  return 0;
}
