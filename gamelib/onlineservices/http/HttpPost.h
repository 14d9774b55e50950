// A post: what an HTTP request sends after its head. Either one XML message
// ("text/xml"), or, once an attachment goes with it, a DIME message: one
// record per item, each with its 12-byte header and its id, type and data
// padded to a multiple of 4 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OnlineSvc {

class SoapMessage;

struct HttpPostItem {
  int kind = 0;  // 3 XML message, 2 attachment from memory
  std::string partName;
  std::vector<uint8_t> data;
  std::string fileName;
  std::string contentType;
};

struct HttpPost {
  std::vector<HttpPostItem> items;
  bool hasXml = false;
  bool hasAttachment = false;
  bool dime = false;
  bool autoFree = true;
};

HttpPost* HttpPostNew();
void HttpPostSetAutoFree(HttpPost* post, bool autoFree);
void HttpPostFree(HttpPost* post);
bool HttpPostAddXml(HttpPost* post, const SoapMessage* message);
bool HttpPostAddFileFromMemory(HttpPost* post, const char* partName, const void* data, size_t length,
                               const char* fileName, const char* contentType);
// "application/dime" or "text/xml".
const char* HttpPostContentType(const HttpPost* post);
// The bytes sent; their count is the "Content-Length:".
std::vector<uint8_t> HttpPostBody(const HttpPost* post);

}  // namespace OnlineSvc
