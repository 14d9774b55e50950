// Narrow-text helpers: a path with its extension changed, names compared
// without regard to ASCII case, and blanks trimmed in place. Paths accept
// "\" and "/" as separators.
#pragma once

#include <cstddef>

namespace GenericLib {

// path with its extension (from the last '.' of the file name) replaced by
// extension ("" drops it; a leading '.' is optional). False when extension
// is null or the result does not fit in capacity characters.
bool KDChangeExtension(char* out, size_t capacity, const char* path, const char* extension);
// Whether two names are equal when a-z and A-Z match across case (commands,
// event and group names).
bool KDNamesEqual(const char* a, const char* b);
// Removes leading and trailing white space in place; answers the new length.
size_t KDTrim(char* text);

}  // namespace GenericLib
