/*
 * Turns typed inputs into SOAP requests and reads their answers back into typed outputs. A public
 * request function checks its input and hands it to StorageStart, which writes the message and
 * starts the call; StorageOnResponse later parses the answer through StorageReadAnswer, runs the
 * callback and frees the request. StorageStartup must come first, and both StorageSetGame and
 * StorageSetProfile must have run before a request is accepted. The storage object counts its
 * pending calls, so a shutdown with calls outstanding leaves the deletion to the last answer.
 */
#include "gamelib/onlineservices/storage/StorageService.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"
#include "gamelib/onlineservices/http/SoapCall.h"
#include "gamelib/onlineservices/http/SoapMessage.h"
#include "gamelib/onlineservices/util/OlsBase64.h"
#include "pl/crypto.h"
#include "pl/utf16.h"

namespace OnlineSvc {

// Identity and bookkeeping shared by the requests of one session. The text arrays are filled by
// StorageCopy, which keeps the last byte as the terminator, so secretKey holds at most 11
// characters and loginTicket at most 27.
struct StorageInterface {
  bool gameSet = false;
  char gameName[16] = {};
  int32_t gameId = 0;
  char secretKey[12] = {};
  bool profileSet = false;
  int32_t profileId = 0;
  char loginTicket[28] = {};
  // Outcome of the latest start attempt, overwritten by the next one, so read it right after a
  // request function returns null.
  int32_t startResult = kStorageStarted;
  int calls = 0;  // requests still on their way
  // Cleared by StorageShutdown; an answer that arrives afterwards skips the callback and only
  // cleans up.
  bool alive = true;
};

// The numbers are part of the interface: StorageReadAnswer takes the kind as a plain int and casts
// it to this type.
enum StorageKind : int { kStorageCreate = 0, kStorageSearch = 3, kStorageCount = 9 };

// State of one call from StorageStart until its answer. StorageOnResponse deletes it right after
// the callback, so the pointer given to the caller must not be used beyond that.
struct StorageRequest {
  StorageInterface* storage = nullptr;
  StorageKind kind = kStorageCreate;
  // The caller's own pointer, handed back to the callback as it came.
  const void* input = nullptr;
  std::vector<std::string> names;  // a search's requested names
  StorageCallback callback = nullptr;
  void* user = nullptr;
  // Owned by the request once the call has started, and freed together with it.
  SoapMessage* message = nullptr;
};

namespace {

const char kStorageNs[] = "urn:qrb09:online:storage";
// Guards g_storageUrl, which is read at the start of each request and may be replaced between
// requests.
std::mutex g_storageUrlLock;
std::string g_storageUrl = "https://storage.qrb09.invalid/StorageServer/StorageServer.asmx";

// Longest text kept from one answered value: statistics are short.
constexpr size_t kStorageMaxText = 4096;
// Measured on the decoded bytes. A larger value fails the whole answer, whereas an overlong text
// is merely cut.
constexpr size_t kStorageMaxBinary = 64 * 1024;

// Indexed by result code. Slots 3 to 6 are empty because 4, 5 and 6 are results produced on this
// side, so no word from the service may map to them.
const char* const kStorageResultNames[] = {
    "Success",          "SecretKeyInvalid",  "ServiceDisabled", "",               "",
    "",                 "",                  "DatabaseUnavailable", "LoginTicketInvalid", "LoginTicketExpired",
    "TableNotFound",    "RecordNotFound",    "FieldNotFound",   "FieldTypeInvalid", "NoPermission",
    "RecordLimitReached", "AlreadyRated",    "NotRateable",     "NotOwned",       "FilterInvalid",
    "SortInvalid",      "TargetFilterInvalid"};

// Indexed by StorageFieldType for both writing and reading, so the order must follow the enum:
// type 2 is intValue, type 9 is int64Value.
const char* const kStorageTypeElements[] = {"byteValue",    "shortValue",       "intValue",         "floatValue",
                                            "asciiStringValue", "unicodeStringValue", "booleanValue",
                                            "dateAndTimeValue", "binaryDataValue",  "int64Value"};

const char* StorageOperation(StorageKind kind) {
  return kind == kStorageCreate ? "CreateRecord" : kind == kStorageSearch ? "SearchForRecords" : "GetRecordCount";
}

// Gives the index of the word in the table, for example "RecordNotFound" gives 11. Empty slots are
// skipped, otherwise an empty word would match slot 3; a word not in the table becomes
// kStorageOtherResult.
int32_t StorageLookUpResult(const std::string& word) {
  if (word.size() > 31) return kStorageOtherResult;
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kStorageResultNames) / sizeof(*kStorageResultNames)); ++i)
    if (kStorageResultNames[i][0] && word == kStorageResultNames[i]) return i;
  return kStorageOtherResult;
}

// Checks one value before anything is written. The type range matters most, since
// StorageWriteValue uses the type as an array index without testing it again.
int32_t StorageCheckValue(const StorageValue& v) {
  if (v.name.empty()) return kStorageBadFieldName;
  if (v.type < 0 || v.type > kStorageInt64) return kStorageBadFieldType;
  if (v.type == kStorageText && !v.text) return kStorageMissingValue;
  if (v.type == kStorageWideText && !v.wideText) return kStorageMissingValue;
  // An empty binary value may have a null pointer: length 0 with null passes, length 5 with null
  // is refused.
  if (v.type == kStorageBinary && (v.binaryLength < 0 || (!v.binary && v.binaryLength > 0))) return kStorageMissingValue;
  return kStorageStarted;
}

// Writes a value as three nested elements: the int 7 becomes value, then intValue, then an inner
// value holding 7. Needs a type already passed by StorageCheckValue. The first failed write makes
// ok false and the remaining writes are skipped.
bool StorageWriteValue(SoapMessage* m, const StorageValue& v) {
  const char* element = kStorageTypeElements[v.type];
  bool ok = XmlWriteStartElement(m, "ns1", "value") && XmlWriteStartElement(m, "ns1", element);
  switch (v.type) {
    case kStorageByte:
    case kStorageShort:
    case kStorageInt:
      ok = ok && XmlWriteIntElement(m, "ns1", "value", static_cast<int32_t>(v.integer));
      break;
    case kStorageFloat:
      ok = ok && XmlWriteFloatElement(m, "ns1", "value", v.real);
      break;
    case kStorageText:
      ok = ok && XmlWriteTextElement(m, "ns1", "value", v.text);
      break;
    case kStorageWideText:
      ok = ok && XmlWriteWideTextElement(m, "ns1", "value", v.wideText);
      break;
    case kStorageBoolean:
      ok = ok && XmlWriteIntElement(m, "ns1", "value", v.integer ? 1 : 0);
      break;
    case kStorageDateTime:
      ok = ok && XmlWriteDateTimeElement(m, "ns1", "value", v.integer);
      break;
    case kStorageBinary:
      ok = ok && XmlWriteBase64Element(m, "ns1", "value", v.binary, static_cast<size_t>(v.binaryLength));
      break;
    // Only kStorageInt64 gets here, as the checked range 0 to 9 has no other type left.
    default:
      ok = ok && XmlWriteInt64Element(m, "ns1", "value", v.integer);
      break;
  }
  return ok && XmlWriteEndElement(m, "ns1", element) && XmlWriteEndElement(m, "ns1", "value");
}

// ---------------------------------------------------------------- answers

int StorageChildOf(const SoapAnswer& a, int parent, const char* name, int after = -1) {
  const auto& e = a.Elements();
  for (size_t i = static_cast<size_t>(std::max(parent, after) + 1); i < e.size(); ++i)
    if (e[i].parent == parent && e[i].name == name) return static_cast<int>(i);
  return -1;
}

// Accepts a whole number with blanks around it and nothing else: " 42 " gives 42, while "42x" and
// an empty text are refused. out is written only on success.
bool StorageParseInt64(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  size_t b = 0, n = text.size();
  while (b < n && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
  while (n > b && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  if (b == n) return false;
  const std::string t = text.substr(b, n - b);
  // strtoll reports overflow only through errno, which it does not reset on success, so an old
  // error has to be cleared first.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // A character left at end means trailing text or no digits at all; the limits then narrow the
  // number to the field's own type.
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// One answered value: its type element and the "value" child's text.
int32_t StorageReadValue(const SoapAnswer& a, int recordValue, const std::string& name, StorageValue* out) {
  const auto& e = a.Elements();
  int typeElement = -1;
  // Counts direct children of any name, because the type is known only from the name of the single
  // child.
  for (size_t i = static_cast<size_t>(recordValue + 1); i < e.size(); ++i)
    if (e[i].parent == recordValue) {
      if (typeElement >= 0) return kStorageMalformedAnswer;  // one type element only
      typeElement = static_cast<int>(i);
    }
  if (typeElement < 0) return kStorageMalformedAnswer;
  int32_t type = -1;
  for (int32_t t = 0; t <= kStorageInt64; ++t)
    if (e[typeElement].name == kStorageTypeElements[t]) type = t;
  // A well-formed value of an unknown type is reported as kStorageOtherResult, to tell it apart
  // from a broken answer.
  if (type < 0) return kStorageOtherResult;
  const int valueElement = StorageChildOf(a, typeElement, "value");
  if (valueElement < 0) return kStorageMalformedAnswer;
  const std::string& text = e[valueElement].text;
  out->name = name;
  out->type = type;
  int64_t v = 0;
  switch (type) {
    case kStorageByte:
      if (!StorageParseInt64(text, 0, 255, &v)) return kStorageMalformedAnswer;
      break;
    case kStorageShort:
      if (!StorageParseInt64(text, INT16_MIN, INT16_MAX, &v)) return kStorageMalformedAnswer;
      break;
    case kStorageInt:
      if (!StorageParseInt64(text, INT32_MIN, INT32_MAX, &v)) return kStorageMalformedAnswer;
      break;
    case kStorageInt64:
      if (!StorageParseInt64(text, INT64_MIN, INT64_MAX, &v)) return kStorageMalformedAnswer;
      break;
    case kStorageBoolean:
      v = text == "true" ? 1 : 0;
      break;
    case kStorageFloat: {
      char* end = nullptr;
      const std::string t = text.substr(0, 64);
      const double d = std::strtod(t.c_str(), &end);
      // The empty test is needed because strtod on an empty text also stops at the terminator and
      // would pass as 0. Words such as "nan" and "inf" parse but are turned away by isfinite.
      if (t.empty() || *end || !std::isfinite(d)) return kStorageMalformedAnswer;
      out->real = static_cast<float>(d);
      break;
    }
    case kStorageText:
      out->textOut = text.substr(0, kStorageMaxText);
      break;
    case kStorageWideText:
      out->wideOut = pl::FromUtf8(text.data(), std::min(text.size(), kStorageMaxText));
      break;
    case kStorageBinary:
      if (!Base64Decode(text.data(), text.size(), &out->binaryOut, 0) || out->binaryOut.size() > kStorageMaxBinary)
        return kStorageMalformedAnswer;
      break;
    case kStorageDateTime: {
      int y, mo, d, h, mi, s;
      if (std::sscanf(text.c_str(), "%i-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6 || y < 1970 ||
          y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0)
        return kStorageMalformedAnswer;
      // Counts the year from March, so that the leap day falls at its end: January and February
      // belong to the year before.
      const int yy = y - (mo <= 2);
      const int era = yy / 400, yoe = yy - era * 400;
      const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
      // Days since 1970-01-01, built from 400-year eras of 146097 days. For 2000-03-01, era is 5
      // and yoe and doy are 0, so 730485 - 719468 gives 11017 days.
      const int64_t days = static_cast<int64_t>(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
      v = days * 86400 + h * 3600 + mi * 60 + s;
      break;
    }
    default:
      break;
  }
  // Stays 0 for float, text and binary values, whose content is in their own members.
  out->integer = v;
  return kStorageSuccess;
}

int32_t StorageReadRecords(const SoapAnswer& a, int response, const std::vector<std::string>& names,
                           StorageSearchOutput* out) {
  // The values element must be there even when nothing was found; with no records inside it the
  // search succeeds with an empty list.
  const int values = StorageChildOf(a, response, "values");
  if (values < 0) return kStorageMalformedAnswer;
  for (int rec = StorageChildOf(a, values, "ArrayOfRecordValue"); rec >= 0;
       rec = StorageChildOf(a, values, "ArrayOfRecordValue", rec)) {
    std::vector<StorageValue> record;
    for (int rv = StorageChildOf(a, rec, "RecordValue"); rv >= 0; rv = StorageChildOf(a, rec, "RecordValue", rv)) {
      // Also keeps the index into names within bounds, since values are matched to names by
      // position alone.
      if (record.size() == names.size()) return kStorageMalformedAnswer;  // more values than names asked
      StorageValue v;
      const int32_t r = StorageReadValue(a, rv, names[record.size()], &v);
      if (r != kStorageSuccess) return r;
      record.push_back(std::move(v));
    }
    // A short record is refused as well: with three names asked, two values would leave a column
    // without data.
    if (record.size() != names.size()) return kStorageMalformedAnswer;
    out->records.push_back(std::move(record));
  }
  return kStorageSuccess;
}

// Final step of each started call: it reports the result while the storage is alive, and in either
// case frees the message and the request.
void StorageOnResponse(int httpResult, const SoapMessage*, SoapAnswer* answer, void* user) {
  auto* r = static_cast<StorageRequest*>(user);
  StorageInterface* s = r->storage;
  // Lowered before the callback so that a StorageShutdown called from inside it sees the right
  // count and can delete the storage at once. For that reason s is not touched after the callback.
  --s->calls;
  if (s->alive) {
    int32_t result = kStorageSuccess;
    StorageCreateOutput create;
    StorageSearchOutput search;
    StorageCountOutput count;
    if (httpResult != 0 || !answer) {
      // An HTTP result of 1 is passed on as out of memory; other failures, and a null answer,
      // become a connection error.
      result = httpResult == 1 ? kStorageOutOfMemory : kStorageConnectionError;
    } else {
      // Parsing builds strings and vectors, so a failed allocation is turned into a result here
      // and the callback still runs.
      try {
        result = StorageReadAnswer(r->kind, answer, r->names, &create, &search, &count);
      } catch (const std::bad_alloc&) {
        result = kStorageOutOfMemory;
      }
    }
    // Points at one of the locals above, which is why the output is gone once the callback
    // returns. It stays null unless the result is kStorageSuccess.
    void* output = nullptr;
    if (result == kStorageSuccess)
      output = r->kind == kStorageCreate ? static_cast<void*>(&create)
               : r->kind == kStorageCount ? static_cast<void*>(&count)
                                          : static_cast<void*>(&search);
    if (r->callback) r->callback(s, r, result, r->input, output, r->user);
  } else if (s->calls == 0) {
    // Shut down earlier with calls pending; this was the last of them, so nobody else will free
    // the storage.
    delete s;
  }
  SoapMessageFree(r->message);
  delete r;
}

// Builds the envelope shared by the three requests, with writeBody adding the part of its kind,
// and starts the call. On failure it frees what it made, records the reason in startResult and
// returns null, and no callback follows.
StorageRequest* StorageStart(StorageInterface* s, StorageKind kind, const void* input,
                             std::vector<std::string> names, StorageCallback callback, void* user,
                             bool (*writeBody)(SoapMessage*, const void*)) {
  const SoapNamespace ns[] = {{"ns1", kStorageNs}};
  auto* r = new (std::nothrow) StorageRequest;
  SoapMessage* m = r ? SoapMessageNew(ns, 1) : nullptr;
  // A null m covers both failed allocations; deleting a null r does nothing.
  if (!m) {
    delete r;
    s->startResult = kStorageStartNoMemory;
    return nullptr;
  }
  const char* op = StorageOperation(kind);
  const bool ok = XmlWriteStartElement(m, "ns1", op) && XmlWriteIntElement(m, "ns1", "gameid", s->gameId) &&
                  XmlWriteTextElement(m, "ns1", "secretKey", s->secretKey) &&
                  XmlWriteTextElement(m, "ns1", "loginTicket", s->loginTicket) && writeBody(m, input) &&
                  XmlWriteEndElement(m, "ns1", op);
  SoapMessageEnd(m);
  // A failed write anywhere in the chain ends up here and is reported as kStorageBadText.
  if (!ok) {
    SoapMessageFree(m);
    delete r;
    s->startResult = kStorageBadText;
    return nullptr;
  }
  r->storage = s;
  r->kind = kind;
  r->input = input;
  r->names = std::move(names);
  r->callback = callback;
  r->user = user;
  r->message = m;
  const std::string url = StorageServiceUrl();
  const std::string action = std::string("SOAPAction: \"") + kStorageNs + "/" + op + "\"";
  // Counted before the call exists, because its answer lowers the count. A refused call takes the
  // count back below.
  ++s->calls;
  if (!SoapCallNew(url.c_str(), action.c_str(), m, StorageOnResponse, r)) {
    --s->calls;
    SoapMessageFree(m);
    delete r;
    s->startResult = kStorageStartNoMemory;
    return nullptr;
  }
  s->startResult = kStorageStarted;
  return r;
}

// Writes one RecordField per value, each with its name and typed value. A count of 0 gives an
// empty values element.
bool StorageWriteCreate(SoapMessage* m, const void* p) {
  const auto* in = static_cast<const StorageCreateInput*>(p);
  bool ok = XmlWriteTextElement(m, "ns1", "tableid", in->tableId) && XmlWriteStartElement(m, "ns1", "values");
  for (int32_t i = 0; ok && i < in->valueCount; ++i)
    ok = XmlWriteStartElement(m, "ns1", "RecordField") &&
         XmlWriteTextElement(m, "ns1", "name", in->values[i].name.c_str()) && StorageWriteValue(m, in->values[i]) &&
         XmlWriteEndElement(m, "ns1", "RecordField");
  return ok && XmlWriteEndElement(m, "ns1", "values");
}

// Leaves out filter, sort and targetfilter when they are null, but writes ownerids and fields
// always, so without owners ownerids goes out empty.
bool StorageWriteSearch(SoapMessage* m, const void* p) {
  const auto* in = static_cast<const StorageSearchInput*>(p);
  bool ok = XmlWriteTextElement(m, "ns1", "tableid", in->tableId);
  if (in->filter) ok = ok && XmlWriteTextElement(m, "ns1", "filter", in->filter);
  if (in->sort) ok = ok && XmlWriteTextElement(m, "ns1", "sort", in->sort);
  ok = ok && XmlWriteIntElement(m, "ns1", "offset", in->offset) && XmlWriteIntElement(m, "ns1", "max", in->max);
  if (in->targetFilter) ok = ok && XmlWriteTextElement(m, "ns1", "targetfilter", in->targetFilter);
  ok = ok && XmlWriteIntElement(m, "ns1", "surrounding", in->surrounding) && XmlWriteStartElement(m, "ns1", "ownerids");
  for (int32_t i = 0; ok && i < in->ownerIdCount; ++i) ok = XmlWriteIntElement(m, "ns1", "int", in->ownerIds[i]);
  ok = ok && XmlWriteEndElement(m, "ns1", "ownerids") && XmlWriteIntElement(m, "ns1", "cacheFlag", in->cacheFlag) &&
       XmlWriteStartElement(m, "ns1", "fields");
  for (int32_t i = 0; ok && i < in->fieldCount; ++i) ok = XmlWriteTextElement(m, "ns1", "string", in->fieldNames[i]);
  return ok && XmlWriteEndElement(m, "ns1", "fields");
}

bool StorageWriteCount(SoapMessage* m, const void* p) {
  const auto* in = static_cast<const StorageCountInput*>(p);
  bool ok = XmlWriteTextElement(m, "ns1", "tableid", in->tableId);
  if (in->filter) ok = ok && XmlWriteTextElement(m, "ns1", "filter", in->filter);
  return ok && XmlWriteIntElement(m, "ns1", "cacheFlag", in->cacheFlag);
}

// The checks every kind shares; kStorageStarted when the request may go on.
int32_t StorageCheckCommon(const StorageInterface* s, const void* input, const char* tableId) {
  // Identity is tested first, then input, then table. Callers pass a null tableId for a null
  // input, and this order makes that case report kStorageNoInput.
  if (!s->gameSet || !s->profileSet) return kStorageNoIdentity;
  if (!input) return kStorageNoInput;
  if (!tableId || !tableId[0]) return kStorageNoTable;
  return kStorageStarted;
}

// Clears the whole field first, so a shorter text leaves nothing of the old one and the end is
// always terminated. Longer text is cut to size - 1 characters; null gives an empty field.
void StorageCopy(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  if (text) std::strncpy(field, text, size - 1);
}

}  // namespace

int32_t StorageReadAnswer(int kind, SoapAnswer* answer, const std::vector<std::string>& names,
                          StorageCreateOutput* create, StorageSearchOutput* search, StorageCountOutput* count) {
  // Element names derive from the operation: for a create, CreateRecordResponse must contain
  // CreateRecordResult.
  const std::string op = StorageOperation(static_cast<StorageKind>(kind));
  answer->MoveToStart();
  if (!answer->MoveToNext((op + "Response").c_str())) return kStorageMalformedAnswer;
  const int response = answer->Current();
  const int resultElement = StorageChildOf(*answer, response, (op + "Result").c_str());
  if (resultElement < 0) return kStorageMalformedAnswer;
  const int32_t result = StorageLookUpResult(answer->Elements()[resultElement].text);
  // A refusal by the service ends the reading here, before the payload is looked for, so a missing
  // recordid does not hide the real reason.
  if (result != kStorageSuccess) return result;
  int64_t v = 0;
  // Only the output that belongs to the kind is written; the other two pointers are not touched.
  if (kind == kStorageCreate || kind == kStorageCount) {
    const int e = StorageChildOf(*answer, response, kind == kStorageCreate ? "recordid" : "count");
    if (e < 0 || !StorageParseInt64(answer->Elements()[e].text, INT32_MIN, INT32_MAX, &v))
      return kStorageMalformedAnswer;
    (kind == kStorageCreate ? create->recordId : count->count) = static_cast<int32_t>(v);
    return kStorageSuccess;
  }
  search->records.clear();
  const int32_t r = StorageReadRecords(*answer, response, names, search);
  // Records read before the fault are dropped, so a failed search does not leave a partial list.
  if (r != kStorageSuccess) search->records.clear();
  return r;
}

void StorageSetServiceUrl(const std::string& url) {
  std::lock_guard<std::mutex> g(g_storageUrlLock);
  g_storageUrl = url;
}

std::string StorageServiceUrl() {
  std::lock_guard<std::mutex> g(g_storageUrlLock);
  // Returns a copy made under the lock, so a later StorageSetServiceUrl cannot change the text a
  // caller is using.
  return g_storageUrl;
}

// Sets out to null before the checks, so it holds a storage only when 0 is returned. A null out
// gives 3, the same code as a failed allocation.
int StorageStartup(StorageInterface** out) {
  if (!out) return 3;
  *out = nullptr;
  if (AvailabilityResultValue() != kAvailAvailable) return 1;
  if (CoreGetStatus() != kCoreRunning) return 2;
  auto* s = new (std::nothrow) StorageInterface;
  if (!s) return 3;
  *out = s;
  return 0;
}

// The caller must drop its pointer after this, even while answers are pending. Null is accepted.
void StorageShutdown(StorageInterface* s) {
  if (!s) return;
  // The key and the ticket are credentials: gone from memory at logout.
  pl::SecureZero(s->secretKey, sizeof(s->secretKey));
  pl::SecureZero(s->loginTicket, sizeof(s->loginTicket));
  s->gameSet = s->profileSet = false;
  s->alive = false;
  if (s->calls == 0) delete s;  // else the last answer frees it
}

// May be called again to replace the identity; requests started afterwards use the new values.
void StorageSetGame(StorageInterface* s, const char* gameName, int32_t gameId, const char* secretKey) {
  if (!s) return;
  StorageCopy(s->gameName, sizeof(s->gameName), gameName);
  StorageCopy(s->secretKey, sizeof(s->secretKey), secretKey);
  s->gameId = gameId;
  s->gameSet = true;
}

void StorageSetProfile(StorageInterface* s, int32_t profileId, const char* loginTicket) {
  if (!s) return;
  StorageCopy(s->loginTicket, sizeof(s->loginTicket), loginTicket);
  s->profileId = profileId;
  s->profileSet = true;
}

// Each check runs only while r is still kStorageStarted, so the first fault is the one reported
// and in is not read when it is null.
StorageRequest* StorageCreateRecord(StorageInterface* s, const StorageCreateInput* in, StorageCallback cb,
                                    void* user) {
  if (!s) return nullptr;
  int32_t r = StorageCheckCommon(s, in, in ? in->tableId : nullptr);
  // A record without values is allowed: count 0 passes even with a null list, but a positive count
  // needs one.
  if (r == kStorageStarted && in->valueCount > 0 && !in->values) r = kStorageNoFieldList;
  if (r == kStorageStarted && in->valueCount < 0) r = kStorageBadFieldCount;
  for (int32_t i = 0; r == kStorageStarted && i < in->valueCount; ++i) r = StorageCheckValue(in->values[i]);
  if (r != kStorageStarted) {
    s->startResult = r;
    return nullptr;
  }
  return StorageStart(s, kStorageCreate, in, {}, cb, user, StorageWriteCreate);
}

// Needs at least one field name, an offset of 0 or more and a max of 1 or more.
StorageRequest* StorageSearchForRecords(StorageInterface* s, const StorageSearchInput* in, StorageCallback cb,
                                        void* user) {
  if (!s) return nullptr;
  int32_t r = StorageCheckCommon(s, in, in ? in->tableId : nullptr);
  if (r == kStorageStarted && !in->fieldNames) r = kStorageNoFieldList;
  if (r == kStorageStarted && in->fieldCount <= 0) r = kStorageBadFieldCount;
  std::vector<std::string> names;
  // Names are copied into strings because they are needed again when the answer arrives, to label
  // the values by position.
  for (int32_t i = 0; r == kStorageStarted && i < in->fieldCount; ++i) {
    if (!in->fieldNames[i] || !in->fieldNames[i][0]) r = kStorageBadFieldName;
    else names.emplace_back(in->fieldNames[i]);
  }
  if (r == kStorageStarted && in->offset < 0) r = kStorageBadOffset;
  if (r == kStorageStarted && in->max <= 0) r = kStorageBadMax;
  if (r == kStorageStarted && in->ownerIdCount > 0 && !in->ownerIds) r = kStorageNoInput;
  if (r != kStorageStarted) {
    s->startResult = r;
    return nullptr;
  }
  return StorageStart(s, kStorageSearch, in, std::move(names), cb, user, StorageWriteSearch);
}

StorageRequest* StorageGetRecordCount(StorageInterface* s, const StorageCountInput* in, StorageCallback cb,
                                      void* user) {
  if (!s) return nullptr;
  const int32_t r = StorageCheckCommon(s, in, in ? in->tableId : nullptr);
  if (r != kStorageStarted) {
    s->startResult = r;
    return nullptr;
  }
  return StorageStart(s, kStorageCount, in, {}, cb, user, StorageWriteCount);
}

// A null storage has nowhere to keep a result, so it reads as kStorageNoInput.
int32_t StorageGetStartRequestResult(const StorageInterface* s) { return s ? s->startResult : kStorageNoInput; }

const char* StorageResultName(int32_t result) {
  // The table ends at 21, so 22 is caught by this range test, while 4, 5 and 6 find empty slots.
  if (result < 0 || result >= static_cast<int32_t>(sizeof(kStorageResultNames) / sizeof(*kStorageResultNames)))
    return "";
  return kStorageResultNames[result];
}

}  // namespace OnlineSvc
