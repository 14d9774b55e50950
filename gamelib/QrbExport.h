// What the game module exports: its plug-in entry points and the
// networking and online classes. Everything else stays hidden.
#pragma once

#include "pl/export.h"

#define QRB_API PL_VISIBLE
