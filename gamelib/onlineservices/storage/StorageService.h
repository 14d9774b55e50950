// The storage service's client: tables of typed records kept by the online
// service (the game's statistics and leaderboards). Three requests are used:
// create a record, search for records, count records. Each is a SOAP call
// that carries the game id, the per-game secret key and the player's login
// ticket, run as a core task of the online-service worker thread; its
// answer reaches the callback once, on that thread, and the output handed
// to the callback is freed right after it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace OnlineSvc {

struct StorageInterface;
struct StorageRequest;
class SoapAnswer;

enum StorageFieldType : int32_t {
  kStorageByte = 0,
  kStorageShort = 1,
  kStorageInt = 2,
  kStorageFloat = 3,
  kStorageText = 4,
  kStorageWideText = 5,
  kStorageBoolean = 6,
  kStorageDateTime = 7,  // seconds since 1970, UTC
  kStorageBinary = 8,
  kStorageInt64 = 9,
};

// One field value. In a request the texts and binary data are the
// caller's (pointers); in a search answer they are owned (the *Out members).
struct StorageValue {
  std::string name;
  int32_t type = kStorageInt;
  int64_t integer = 0;  // byte, short, int, boolean (1/0), date and time, int64
  float real = 0.0f;    // float
  const char* text = nullptr;
  const char16_t* wideText = nullptr;
  const uint8_t* binary = nullptr;
  int32_t binaryLength = 0;
  std::string textOut;
  std::u16string wideOut;
  std::vector<uint8_t> binaryOut;
};

struct StorageCreateInput {
  const char* tableId = nullptr;
  const StorageValue* values = nullptr;
  int32_t valueCount = 0;
};
struct StorageCreateOutput {
  int32_t recordId = 0;
};

struct StorageSearchInput {
  const char* tableId = nullptr;
  const char* const* fieldNames = nullptr;
  int32_t fieldCount = 0;
  const char* filter = nullptr;        // sent only when given
  const char* sort = nullptr;          // sent only when given
  int32_t offset = 0;
  int32_t max = 0;
  const char* targetFilter = nullptr;  // sent only when given
  int32_t surrounding = 0;
  const int32_t* ownerIds = nullptr;
  int32_t ownerIdCount = 0;
  int32_t cacheFlag = 0;
};
struct StorageSearchOutput {
  // Each record holds one value per requested name, in the order asked.
  std::vector<std::vector<StorageValue>> records;
};

struct StorageCountInput {
  const char* tableId = nullptr;
  const char* filter = nullptr;
  int32_t cacheFlag = 0;
};
struct StorageCountOutput {
  int32_t count = 0;
};

enum StorageStartResult : int32_t {
  kStorageStarted = 0,
  kStorageNoIdentity = 1,
  kStorageStartNoMemory = 2,
  kStorageNoInput = 3,
  kStorageNoTable = 4,
  kStorageNoFieldList = 5,
  kStorageBadFieldCount = 6,
  kStorageBadFieldName = 7,
  kStorageBadFieldType = 8,
  kStorageMissingValue = 9,
  kStorageBadOffset = 10,
  kStorageBadMax = 11,
  kStorageBadText = 12,  // a text the request cannot carry (control characters)
};

// Results handed to the callback: 0 "Success", 1..22 the service's words
// (see StorageResultName), 4 connection error, 5 malformed answer, 6 out of
// memory, 22 any other word.
enum StorageResult : int32_t {
  kStorageSuccess = 0,
  kStorageConnectionError = 4,
  kStorageMalformedAnswer = 5,
  kStorageOutOfMemory = 6,
  kStorageFilterInvalid = 19,
  kStorageOtherResult = 22,
};

// output: StorageCreateOutput*, StorageSearchOutput* or StorageCountOutput*
// by the request's kind, or null after a failure. Valid during the call only.
using StorageCallback = void (*)(StorageInterface* storage, StorageRequest* request, int32_t result,
                                 const void* input, void* output, void* user);

// The service address, from the online settings
// ("https://<host>/StorageServer/StorageServer.asmx").
void StorageSetServiceUrl(const std::string& url);
std::string StorageServiceUrl();

// 0, 1 the service is not available, 2 the core task manager is not
// running, 3 out of memory.
int StorageStartup(StorageInterface** out);
// Requests still on their way end without their callback.
void StorageShutdown(StorageInterface* storage);
void StorageSetGame(StorageInterface* storage, const char* gameName, int32_t gameId, const char* secretKey);
void StorageSetProfile(StorageInterface* storage, int32_t profileId, const char* loginTicket);

StorageRequest* StorageCreateRecord(StorageInterface* storage, const StorageCreateInput* input,
                                    StorageCallback callback, void* user);
StorageRequest* StorageSearchForRecords(StorageInterface* storage, const StorageSearchInput* input,
                                        StorageCallback callback, void* user);
StorageRequest* StorageGetRecordCount(StorageInterface* storage, const StorageCountInput* input,
                                      StorageCallback callback, void* user);
int32_t StorageGetStartRequestResult(const StorageInterface* storage);

// Reads the answer to a request of kind 0 (create), 3 (search) or 9
// (count) into the output of that kind; the callback's result. A search
// reads one value per name, in the names' order.
int32_t StorageReadAnswer(int kind, SoapAnswer* answer, const std::vector<std::string>& names,
                          StorageCreateOutput* create, StorageSearchOutput* search, StorageCountOutput* count);

// The service's result word for a result code ("" for 4, 5, 6 and 22).
const char* StorageResultName(int32_t result);

}  // namespace OnlineSvc
