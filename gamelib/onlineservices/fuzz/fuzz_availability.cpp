// The availability answer and the fixed certificate form on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <cstring>
#include <vector>

namespace {

// A certificate from its serializer.
void WriteSeeds(const char* dir) {
  OnlineSvc::AuthCertificate c;
  c.valid = 1;
  c.userId = 7;
  c.profileId = 1001;
  std::strcpy(c.profileNick, "rider");
  std::strcpy(c.uniqueNick, "rider1");
  // The exponent is the single byte 3, hence length 1; no modulus byte is set here.
  c.peerKeyModulusLength = 16;
  c.peerKeyExponentLength = 1;
  c.peerKeyExponent[0] = 3;
  std::vector<uint8_t> bytes(OnlineSvc::kAuthCertificateBytes);
  // The serializer is passed no buffer size, so the vector must already hold the whole fixed form.
  // A refusal exits before any seed is written.
  if (!OnlineSvc::AuthSerializeCertificate(c, bytes.data())) std::exit(1);
  fuzzseeds::Write(dir, "certificate", bytes);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both parsers get the same input, whatever this one returns.
  OnlineSvc::AvailabilityParseAnswer(data, size);
  OnlineSvc::AuthCertificate c;
  // Only a certificate that parsed is serialized again, with field values taken from the input.
  if (OnlineSvc::AuthDeserializeCertificate(data, size, &c)) {
    uint8_t back[OnlineSvc::kAuthCertificateBytes];
    OnlineSvc::AuthSerializeCertificate(c, back);
  }
  return 0;
}
