// Arbitrary bits into both vehicle-state decoders: the first byte picks a
// reference record, the rest is the stream. Nothing may read past the data;
// a decoded record encodes again without error.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/NetVehicleStateCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > NET::BitStream::MAX_BYTE_SIZE_FRAGMENT) return 0;
  SNetVehicleState reference;
  std::memset(&reference.Wheel, data[0], sizeof reference.Wheel);
  reference.PosX = data[0] * 4099u;
  NET::BitStream full(data + 1, static_cast<uint32_t>(size - 1));
  SNetVehicleState a;
  ReadFullVehicleState(full, a);
  NET::BitStream delta(data + 1, static_cast<uint32_t>(size - 1));
  SNetVehicleState b;
  ReadDeltaVehicleState(delta, b, reference);
  NET::BitStream out;
  WriteFullVehicleState(out, a);
  WriteDeltaVehicleState(out, b, reference);
  if (out.HasError()) __builtin_trap();
  return 0;
}
