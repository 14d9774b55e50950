/*
 * Gives devprobe's declarations one export mark, an alias of PL_VISIBLE.
 */
#pragma once

#include "pl/export.h"

#define DPB_API PL_VISIBLE
