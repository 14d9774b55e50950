// The online race's log: its lines cost nothing at run time. Each is kept
// as the last line and counted, so that tests can see that a message was
// dropped with its line; ORV_NET_RACE_LOG=1 in the environment prints them.
#pragma once

#include <cstdint>

void NetRaceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The number of lines written so far, and the last one.
uint32_t NetRaceLogCount();
const char* NetRaceLogLast();
