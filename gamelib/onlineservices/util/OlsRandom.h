// The online service's own random generator: the minimal standard generator
// of Park and Miller. It is kept for the protocol steps that name it (the
// unique id's characters, padding seeds); every challenge, cookie and id a
// peer must not guess is drawn from pl::RandomBytes instead.
#pragma once
#include <cstdint>

namespace OnlineSvc {

void RandSeed(int32_t value);
int32_t RandNext();
// low when low equals high, else low + next value modulo (high - low).
int32_t RandInRange(int32_t low, int32_t high);

}  // namespace OnlineSvc
