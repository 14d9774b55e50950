// The names of a standings table's rows in the menu movies: row n is
// "MOV_pos<n>" and the look it takes when it is the player's row
// "MOV_pos<n>_your", the numbers running on from the table's first.
#pragma once

#include <cstdio>

template <class Row>
void NamePositionRows(Row* rows, Row* playerRows, int count, int first) {
  for (int r = 0; r < count; ++r) {
    char name[24];
    std::snprintf(name, sizeof name, "MOV_pos%d", first + r);
    rows[r].SetName(name);
    std::snprintf(name, sizeof name, "MOV_pos%d_your", first + r);
    playerRows[r].SetName(name);
  }
}
