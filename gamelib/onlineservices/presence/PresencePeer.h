// Framing of the messages buddies exchange directly over the "svcpresence"
// channel, and the checks applied to what a peer offers. A peer message is
// a header line "\m\type[\xfer\...][\more\keys]\len\N\msg\" and a line feed,
// then N payload bytes and a zero byte. The reader takes a message only
// when all of it has arrived; anything malformed closes the peer.
#pragma once
#include <cstddef>
#include <string>

namespace OnlineSvc {

enum PrsPeerFrameResult : int { kPrsFrameNeedMore = 0, kPrsFrameOk = 1, kPrsFrameBad = 2 };

struct PrsPeerFrame {
  int type = 0;
  std::string header;  // the header line without its line feed
  std::string payload;
};

constexpr size_t kPrsPeerHeaderCap = 8192;
constexpr size_t kPrsPeerPayloadCap = 65536;

// Takes the first message from the input when it is complete.
int PrsPeerTakeFrame(std::string* input, PrsPeerFrame* frame);
std::string PrsPeerMakeFrame(int type, const std::string& extraKeys, const std::string& payload);

// A file name a buddy offers: at most 259 characters, no "//" or "./", not
// ending in "." nor beginning with "/", none of : * ? " < > | or line feed.
bool PrsTransferNameAcceptable(const std::string& name);

// The signature a peer proves itself with: MD5 (hex) of the password, the
// receiver's profile id and the sender's profile id, in decimal.
std::string PrsPeerSignature(const std::string& password, int receiverProfileId, int senderProfileId);

}  // namespace OnlineSvc
