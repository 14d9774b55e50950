// SKD_ControlRecord: one rider's controls as the race samples them, six
// bytes that replays and peers store:
//   0 bits 0-6 throttle (game action 0), bit 7 gear up (action 5)
//   1 bits 0-6 front brake (action 1), bit 7 gear down (action 6)
//   2 bits 0-6 rear brake (action 7), bit 7 action 2 held
//   3 steering: action 4 (right) - action 3 (left), signed
//   4 body position from actions 8 and 9 (rider up, down), shaped by the
//     dead zone, full-scale point and gain of the bike's response (signed)
//   5 bit 0 action 10 held; other bits kept
// The record is turned into the bike physics' inputs each step.
#pragma once

#include <cstdint>

struct SKD_ControlRecord {
  uint8_t m_aBytes[6] = {};
};
