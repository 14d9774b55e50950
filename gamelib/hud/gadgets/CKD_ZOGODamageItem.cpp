#include "gamelib/hud/gadgets/CKD_ZOGODamageItem.h"

// Key value, then alpha, red, green, blue.
const SKD_ZOGOColorKey CKD_ZOGODamageItem::kDamageKeys[4] = {
    {0.0f, {255, 255, 255, 255}},
    {0.33f, {255, 249, 177, 4}},
    {0.66f, {255, 249, 101, 4}},
    {1.0f, {255, 192, 5, 27}},
};
