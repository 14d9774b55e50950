// The two bit codecs of SNetVehicleState. The full codec needs nothing but
// the record; the delta codec codes a record against an older reference
// the receiver also holds, one bit for each element or group that equals
// it. Both carry the same fields (the full codec also SpareFlag); the
// fields neither carries stay the receiver's own. The frame number travels
// in the message, not here.
//
// Conventions: u(n) is an unsigned value in n bits, whole low bytes first
// then the remaining bits most significant first; s(n) the low n bits of a
// signed value, read back sign-extended. 24-bit fields travel as their top
// 16 bits, FallCountdown as its value shifted right by 4 in 8 bits.
//
// A reader reads whatever the stream holds: past its end the stream
// answers zeros and sets its error, so a short message decodes to some
// record without reading outside the data; callers check HasReadError.
#pragma once

#include "gamelib/race/SNetVehicleState.h"

namespace NET {
class BitStream;
}

void WriteFullVehicleState(NET::BitStream& stream, const SNetVehicleState& record);
void ReadFullVehicleState(NET::BitStream& stream, SNetVehicleState& record);
void WriteDeltaVehicleState(NET::BitStream& stream, const SNetVehicleState& record, const SNetVehicleState& reference);
// Writes into record; reference is only read (they may be the same object).
void ReadDeltaVehicleState(NET::BitStream& stream, SNetVehicleState& record, const SNetVehicleState& reference);
