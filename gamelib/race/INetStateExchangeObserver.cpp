/*
 * Turns a verdict code into its short text name by table lookup; codes outside 0 to 7 give
 * "unknown".
 */
#include "gamelib/race/INetStateExchangeObserver.h"

const char* INetStateExchangeObserver::VerdictName(int32_t verdict) {
  static const char* const kNames[VERDICT_COUNT] = {"taken",     "not-newer",     "pending", "blocked",
                                                    "far-ahead", "not-simulated", "in-box",  "no-reference"};
  return verdict >= 0 && verdict < VERDICT_COUNT ? kNames[verdict] : "unknown";
}
