/*
 * Compares statistics values by validity first, then type, then value, so a getter runs only when
 * both sides hold its type.
 */
#include "gamelib/net/matchmaking/CStatField.h"

namespace NET {

bool CStatField::operator<(const CStatField& o) const {
  if (GetType() == INVALID) return false;
  if (o.GetType() == INVALID) return true;
  // Valid values of different types are neither less nor equal: INT32 5 does not equal FLOAT 5.0.
  if (GetType() != o.GetType()) return false;
  switch (GetType()) {
    case INT32:
      return GetInt() < o.GetInt();
    case INT64:
      return GetInt64() < o.GetInt64();
    case FLOAT:
      return GetFloat() < o.GetFloat();
    default:
      return false;
  }
}

bool CStatField::operator==(const CStatField& o) const {
  // Two invalid values are equal.
  if (GetType() == INVALID || o.GetType() == INVALID) return GetType() == o.GetType();
  if (GetType() != o.GetType()) return false;
  switch (GetType()) {
    case INT32:
      return GetInt() == o.GetInt();
    case INT64:
      return GetInt64() == o.GetInt64();
    case FLOAT:
      return GetFloat() == o.GetFloat();
    default:
      return false;
  }
}

}  // namespace NET
