// Symbol visibility. Every library builds with hidden symbols; what it
// exports is marked with its own macro built on this one.
#pragma once

#define PL_VISIBLE __attribute__((visibility("default")))
#define PL_API PL_VISIBLE
