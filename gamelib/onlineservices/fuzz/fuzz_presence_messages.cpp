// Server bytes into the presence client: framing, the login exchange and
// every server message parser.
//
// Seeds (ORV_FUZZ_SEEDS): server messages in the protocol's framing as the
// connection manager sends them: the login challenge; a buddy list, a
// buddy's status and status message, a text message and a login ticket;
// and an error for the open login.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/presence/PresenceMessage.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

void Keep(const char* dir, const char* name, const std::vector<std::string>& messages) {
  std::string bytes;
  for (const std::string& m : messages) bytes += m + OnlineSvc::kPrsFinal;
  // Every message must come out of the framing whole.
  OnlineSvc::PrsFramer framer;
  std::string m;
  size_t framed = 0;
  if (framer.Append(bytes.data(), bytes.size()))
    while (framer.Next(&m)) ++framed;
  if (framed != messages.size()) {
    std::fprintf(stderr, "seed %s: %zu of %zu messages framed\n", name, framed, messages.size());
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void WriteSeeds(const char* dir) {
  Keep(dir, "login_challenge", {"\\lc\\1\\challenge\\KXBLQNSWZE\\id\\1"});
  Keep(dir, "buddies",
       {"\\bdy\\2\\list\\1001,1002",
        "\\bsi\\\\state\\1\\profile\\1001\\bip\\16777343\\bport\\6500\\hostip\\0\\hprivip\\0\\qport\\0\\hport\\0"
        "\\sessflags\\0\\rstatus\\Racing\\gameType\\quick\\gameVnt\\\\gameMn\\testring\\product\\10123"
        "\\qmodeflags\\0",
        "\\bm\\100\\f\\1002\\msg\\|s|1|ss|Online|ls||ip|0|p|0|qm|0",
        "\\bm\\1\\f\\1001\\date\\1700000000\\msg\\see you on the grid", "\\lt\\TICKET0123456789abcdef"});
  Keep(dir, "login_error", {"\\error\\\\err\\260\\fatal\\\\errmsg\\The password provided is incorrect.\\id\\1"});
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OnlineSvc::prsFuzzServerBytes(reinterpret_cast<const char*>(data), size);
  return 0;
}
