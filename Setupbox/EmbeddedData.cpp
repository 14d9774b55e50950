/*
 * Hands out the byte arrays linked into the library: the string tables as a raw pointer and size,
 * the art as a pack parsed on first use.
 */
#include "Setupbox/EmbeddedData.h"

namespace embedded {
extern const unsigned char StringTablesXml[];
extern const unsigned long StringTablesXml_size;
}  // namespace embedded

namespace sbx {

EmbeddedBytes StringTablesDocument() { return {embedded::StringTablesXml, embedded::StringTablesXml_size}; }

}  // namespace sbx

#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/SettingsStore.h"

namespace embedded {
extern const unsigned char DialogArtPack[];
extern const unsigned long DialogArtPack_size;
}  // namespace embedded

namespace sbx {

const ArtPack& DialogArt() {
  // Parsed once, by the first call. A failed read shows its message that one time and is not tried
  // again.
  static const ArtPack pack = [] {
    ArtPack p;
    std::string error;
    if (!ReadArtPack(embedded::DialogArtPack, embedded::DialogArtPack_size, &p, &error))
      ShowMessage(("The dialog's art cannot be read: " + error).c_str());
    return p;
  }();
  return pack;
}

}  // namespace sbx
