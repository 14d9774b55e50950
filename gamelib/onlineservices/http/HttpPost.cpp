/*
 * Collects the parts of a post and turns them into the bytes to send. Items keep the order in
 * which they were added, and dime is switched on once both an XML message and an attachment are
 * present, whichever came first. HttpPostContentType and HttpPostBody go by that same flag, so the
 * header and the body agree.
 */
#include "gamelib/onlineservices/http/HttpPost.h"

#include <new>

#include "gamelib/onlineservices/http/SoapMessage.h"

namespace OnlineSvc {
namespace {

const char kDimeSoapType[] = "http://schemas.xmlsoap.org/soap/envelope/";

// High byte first. The value must fit in 16 bits, which HttpPostAddFileFromMemory checks for
// attachments.
void DimePut16(std::vector<uint8_t>& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void DimePadded(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
  // The outer remainder turns a padding of 4 into 0: five bytes get three zeros, eight get none.
  out.insert(out.end(), (4 - n % 4) % 4, 0);
}

}  // namespace

HttpPost* HttpPostNew() { return new (std::nothrow) HttpPost; }
void HttpPostSetAutoFree(HttpPost* post, bool autoFree) {
  if (post) post->autoFree = autoFree;
}
void HttpPostFree(HttpPost* post) { delete post; }

bool HttpPostAddXml(HttpPost* post, const SoapMessage* message) {
  if (!post || !message) return false;
  HttpPostItem item;
  item.kind = 3;
  item.data.assign(message->Text().begin(), message->Text().end());
  post->items.push_back(std::move(item));
  post->hasXml = true;
  if (post->hasAttachment) post->dime = true;
  return true;
}

bool HttpPostAddFileFromMemory(HttpPost* post, const char* partName, const void* data, size_t length,
                               const char* fileName, const char* contentType) {
  if (!post || (!data && length) || !partName || !contentType) return false;
  // The DIME header holds 16-bit id and type lengths and a 32-bit data length.
  if (std::string(partName).size() > 0xFFFF || std::string(contentType).size() > 0xFFFF || length > 0x7FFFFFFF)
    return false;
  HttpPostItem item;
  item.kind = 2;
  item.partName = partName;
  const auto* b = static_cast<const uint8_t*>(data);
  // The data is copied, so the caller may release its own at once.
  item.data.assign(b, b + length);
  item.fileName = fileName ? fileName : "";
  item.contentType = contentType;
  post->items.push_back(std::move(item));
  post->hasAttachment = true;
  if (post->hasXml) post->dime = true;
  return true;
}

const char* HttpPostContentType(const HttpPost* post) {
  return post && post->dime ? "application/dime" : "text/xml";
}

std::vector<uint8_t> HttpPostBody(const HttpPost* post) {
  std::vector<uint8_t> out;
  if (!post) return out;
  if (!post->dime) {
    for (const HttpPostItem& it : post->items) out.insert(out.end(), it.data.begin(), it.data.end());
    return out;
  }
  for (size_t i = 0; i < post->items.size(); ++i) {
    const HttpPostItem& it = post->items[i];
    const bool xml = it.kind == 3;
    const std::string id = xml ? std::string("cid:id0") : it.partName;
    const std::string type = xml ? std::string(kDimeSoapType) : it.contentType;
    // 0x08 is DIME version 1 in the upper five bits, 0x04 marks the first record and 0x02 the
    // last: two items carry 0x0C and 0x0A.
    uint8_t flags = 0x08;
    if (i == 0) flags |= 0x04;
    if (i + 1 == post->items.size()) flags |= 0x02;
    out.push_back(flags);
    // Tells how the type is written: 0x20 for an absolute URI, 0x10 for a media type.
    out.push_back(xml ? 0x20 : 0x10);
    DimePut16(out, 0);
    DimePut16(out, id.size());
    DimePut16(out, type.size());
    // The lengths in the header leave out the padding.
    const size_t n = it.data.size();
    out.push_back(static_cast<uint8_t>(n >> 24));
    out.push_back(static_cast<uint8_t>(n >> 16));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
    DimePadded(out, id.data(), id.size());
    DimePadded(out, type.data(), type.size());
    DimePadded(out, it.data.data(), n);
  }
  return out;
}

}  // namespace OnlineSvc
