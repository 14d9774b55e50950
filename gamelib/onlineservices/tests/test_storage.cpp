/*
 * Runs the record storage client against a scripted HTTP server, from the checks made before a
 * request starts to the values read out of its answer. A storage interface needs a game and a
 * profile before it accepts requests. A start that is refused returns null, leaves its reason in
 * the interface and sends nothing. A start that is accepted is carried on by CoreThink and ends in
 * one callback, whose outcome is copied into a StorageOutcome for checking. Shutting the interface
 * down first suppresses that callback.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptedHttpServer.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/storage/StorageService.h"

using namespace OnlineSvc;

namespace {

// Wraps an operation's answer in a SOAP envelope and a complete HTTP response. The length is taken
// from the finished text in bytes, so answers with UTF-8 letters are counted correctly.
std::string StorageHttp200(const std::string& inner) {
  const std::string x = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                        "<soap:Body>" + inner + "</soap:Body></soap:Envelope>";
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(x.size()) + "\r\n\r\n" + x;
}

// One type serves the three request kinds: number takes the new record id or the count, and
// records takes the rows of a search. The start values differ from a success, so a callback that
// never ran is noticed.
struct StorageOutcome {
  int calls = 0;
  int32_t result = -1;
  bool hadOutput = false;
  int32_t number = 0;
  std::vector<std::vector<StorageValue>> records;
};

// The output arrives as an untyped pointer, and its real type depends on the request kind. Each
// recorder must therefore be passed only to its own start function. A null output means failure
// and leaves number unchanged.
void RecordCreate(StorageInterface*, StorageRequest*, int32_t result, const void*, void* output, void* user) {
  auto* o = static_cast<StorageOutcome*>(user);
  ++o->calls;
  o->result = result;
  o->hadOutput = output != nullptr;
  if (output) o->number = static_cast<StorageCreateOutput*>(output)->recordId;
}
void RecordCount(StorageInterface*, StorageRequest*, int32_t result, const void*, void* output, void* user) {
  auto* o = static_cast<StorageOutcome*>(user);
  ++o->calls;
  o->result = result;
  o->hadOutput = output != nullptr;
  if (output) o->number = static_cast<StorageCountOutput*>(output)->count;
}
void RecordSearch(StorageInterface*, StorageRequest*, int32_t result, const void*, void* output, void* user) {
  auto* o = static_cast<StorageOutcome*>(user);
  ++o->calls;
  o->result = result;
  o->hadOutput = output != nullptr;
  // The rows are copied, so the checks after the callback do not depend on how long the output
  // lives.
  if (output) o->records = static_cast<StorageSearchOutput*>(output)->records;
}

class StorageTest : public ::testing::Test {
 protected:
  // The availability check has to be finished before the storage interface starts, and the service
  // URL must point at the scripted server before the first request. Game and profile together form
  // the identity that requests carry.
  void SetUp() override {
    CoreStart();
    AvailabilityReset();
    AvailabilitySetEndpoint("name.invalid", 0);
    AvailabilityCheckStart("qrb09");
    AvailabilityCheckThink();  // no service host: available
    StorageSetServiceUrl(server.Url("/StorageServer/StorageServer.asmx"));
    ASSERT_EQ(StorageStartup(&storage), 0);
    StorageSetGame(storage, "qrb09", 1507, "Hq7Vd2");
    StorageSetProfile(storage, 100001, "TICKET-0123456789");
  }
  // A test that shuts the interface down itself sets storage to null, which is why it is checked
  // here. The core goes down last and needs thinks to finish, within 10 s.
  void TearDown() override {
    if (storage) StorageShutdown(storage);
    AvailabilityReset();
    AvailabilitySetEndpoint("", 0);
    CoreShutdown();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CoreGetStatus() != kCoreDown && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  }
  // Thinks until the callback has run or 10 s have passed, then insists on exactly one call. A
  // failed assertion here leaves only this helper, so the test body goes on with its own checks.
  void ThinkUntil(const StorageOutcome& o) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (o.calls == 0 && std::chrono::steady_clock::now() < deadline) CoreThink(0);
    ASSERT_EQ(o.calls, 1);
  }
  // Cuts the headers off the newest request. At least one request must have reached the server,
  // since back() on an empty list is undefined.
  std::string LastBody() {
    const std::string r = server.Requests().back();
    return r.substr(r.find("\r\n\r\n") + 4);
  }
  StorageInterface* storage = nullptr;
  olstest::ScriptedHttpServer server;
};

// Each row is an input with one defect, paired with the code it must give. Together they pin down
// which check answers for which mistake.
TEST_F(StorageTest, RequestsThatCannotStartSayWhy) {
  const char* names[] = {"a", ""};
  const char* oneName[] = {"a"};
  StorageValue textWithoutText;
  textWithoutText.name = "t";
  textWithoutText.type = kStorageText;
  StorageValue badType;
  badType.name = "x";
  badType.type = 10;
  StorageValue negativeBinary;
  negativeBinary.name = "b";
  negativeBinary.type = kStorageBinary;
  negativeBinary.binaryLength = -1;
  // Left without a name, so the name is what gets reported for this field.
  StorageValue unnamed;
  // The three input types share one table by going through an untyped pointer. The lambdas below
  // capture nothing, so they convert to the plain function pointer, and each casts the input back
  // to its own type.
  struct Case {
    const char* what;
    StorageRequest* (*start)(StorageInterface*, const void*);
    const void* input;
    int32_t expected;
  };
  // These are static, so members without an initializer of their own start as zero. The first one
  // is used as it stands and so has no table.
  static StorageCreateInput createNoTable, createNegative, createText, createType, createBinary, createUnnamed;
  // The count of -1 comes with no values at all, so it has to be rejected before the values are
  // looked at.
  createNegative = {"PlayerStats_v1", nullptr, -1};
  createText = {"PlayerStats_v1", &textWithoutText, 1};
  createType = {"PlayerStats_v1", &badType, 1};
  createBinary = {"PlayerStats_v1", &negativeBinary, 1};
  createUnnamed = {"PlayerStats_v1", &unnamed, 1};
  static StorageSearchInput noFields, zeroFields, emptyName, negativeOffset, zeroMax;
  // All five name a table, so that check passes and the later ones are reached.
  noFields.tableId = zeroFields.tableId = emptyName.tableId = negativeOffset.tableId = zeroMax.tableId = "T";
  // The name list is given but the count stays 0, which is a different error from having no list
  // at all.
  zeroFields.fieldNames = oneName;
  emptyName.fieldNames = names;
  // The first name is valid and the second is empty, so looking at the first entry alone would
  // miss it.
  emptyName.fieldCount = 2;
  emptyName.max = 1;
  negativeOffset.fieldNames = zeroMax.fieldNames = oneName;
  negativeOffset.fieldCount = zeroMax.fieldCount = 1;
  negativeOffset.offset = -1;
  // The maximum is valid here, so only the offset can be at fault. In zeroMax it is the other way
  // round.
  negativeOffset.max = 5;
  // The user pointer is null, and the recorders write through it. A callback for a request that
  // did not start would therefore crash the test.
  auto create = [](StorageInterface* s, const void* in) {
    return StorageCreateRecord(s, static_cast<const StorageCreateInput*>(in), RecordCreate, nullptr);
  };
  auto search = [](StorageInterface* s, const void* in) {
    return StorageSearchForRecords(s, static_cast<const StorageSearchInput*>(in), RecordSearch, nullptr);
  };
  auto count = [](StorageInterface* s, const void* in) {
    return StorageGetRecordCount(s, static_cast<const StorageCountInput*>(in), RecordCount, nullptr);
  };
  static StorageCountInput countNoTable;
  const Case cases[] = {
      {"create without input", create, nullptr, kStorageNoInput},
      {"create without table", create, &createNoTable, kStorageNoTable},
      {"create with a negative count", create, &createNegative, kStorageBadFieldCount},
      {"unnamed field", create, &createUnnamed, kStorageBadFieldName},
      {"type above 9", create, &createType, kStorageBadFieldType},
      {"null text", create, &createText, kStorageMissingValue},
      {"negative binary length", create, &createBinary, kStorageMissingValue},
      {"search without names", search, &noFields, kStorageNoFieldList},
      {"search for no field", search, &zeroFields, kStorageBadFieldCount},
      {"empty field name", search, &emptyName, kStorageBadFieldName},
      {"negative offset", search, &negativeOffset, kStorageBadOffset},
      {"max of 0", search, &zeroMax, kStorageBadMax},
      {"count without table", count, &countNoTable, kStorageNoTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.start(storage, c.input), nullptr);
    // The interface holds the result of the latest start, so it must be read before the next one
    // is tried.
    EXPECT_EQ(StorageGetStartRequestResult(storage), c.expected);
  }
  // A second interface with neither game nor profile. Its input is valid, so the missing identity
  // is the only reason for the refusal.
  StorageInterface* anonymous = nullptr;
  ASSERT_EQ(StorageStartup(&anonymous), 0);
  StorageCountInput in{"T", nullptr, 0};
  EXPECT_EQ(StorageGetRecordCount(anonymous, &in, RecordCount, nullptr), nullptr);
  EXPECT_EQ(StorageGetStartRequestResult(anonymous), kStorageNoIdentity);
  StorageShutdown(anonymous);
  EXPECT_TRUE(server.Requests().empty()) << "nothing is sent for a request that did not start";
}

TEST_F(StorageTest, RequestsCarryTheIdentityAndTheKindsElements) {
  // The two answers are used in the order they were added, and the ids 31 and 32 tell which
  // request got which.
  server.Add(StorageHttp200("<CreateRecordResponse><CreateRecordResult>Success</CreateRecordResult>"
                            "<recordid>31</recordid></CreateRecordResponse>"));
  server.Add(StorageHttp200("<CreateRecordResponse><CreateRecordResult>Success</CreateRecordResult>"
                            "<recordid>32</recordid></CreateRecordResponse>"));
  // No fields is a valid create, even with a null values pointer: the request still carries an
  // empty values element.
  StorageCreateInput none{"GameStats_v1", nullptr, 0};
  StorageOutcome o1;
  ASSERT_NE(StorageCreateRecord(storage, &none, RecordCreate, &o1), nullptr);
  ThinkUntil(o1);
  EXPECT_EQ(o1.result, kStorageSuccess);
  EXPECT_EQ(o1.number, 31);
  const std::string head = server.Requests().back();
  EXPECT_NE(head.find("SOAPAction: \"urn:qrb09:online:storage/CreateRecord\""), std::string::npos);
  // The identity comes first, as game id, secret key and ticket, and the parts that belong to the
  // request kind follow. Searching for one unbroken string checks the order as well as the
  // content.
  EXPECT_NE(LastBody().find("<ns1:CreateRecord><ns1:gameid>1507</ns1:gameid><ns1:secretKey>Hq7Vd2</ns1:secretKey>"
                            "<ns1:loginTicket>TICKET-0123456789</ns1:loginTicket><ns1:tableid>GameStats_v1"
                            "</ns1:tableid><ns1:values></ns1:values></ns1:CreateRecord>"),
            std::string::npos)
      << LastBody();

  // FB FF is 1111 1011 1111 1111 in bits, which in groups of six gives 62, 63 and 60. That is the
  // base64 text +/8=, with both special characters and the padding.
  const uint8_t bytes[] = {0xFB, 0xFF};
  StorageValue v[5];
  v[0].name = "f";
  v[0].type = kStorageFloat;
  v[0].real = 1.5f;
  v[1].name = "d";
  v[1].type = kStorageDateTime;
  // 1970 had 365 days, so this is the start of 1971 plus 3661 seconds, or 01:01:01.
  v[1].integer = 86400 * 365 + 3661;
  v[2].name = "b";
  v[2].type = kStorageBinary;
  v[2].binary = bytes;
  v[2].binaryLength = 2;
  v[3].name = "t";
  v[3].type = kStorageText;
  v[3].text = "a<b";
  v[4].name = "on";
  v[4].type = kStorageBoolean;
  // A boolean is sent as 0 or 1, so the 7 must go out as 1 and not as itself.
  v[4].integer = 7;
  StorageCreateInput five{"PlayerStats_v1", v, 5};
  StorageOutcome o2;
  ASSERT_NE(StorageCreateRecord(storage, &five, RecordCreate, &o2), nullptr);
  ThinkUntil(o2);
  const std::string body = LastBody();
  // The full wrapping of a field is checked once, for the float. The other types are checked from
  // their type element inward.
  for (const char* part : {"<ns1:RecordField><ns1:name>f</ns1:name><ns1:value><ns1:floatValue><ns1:value>1.500000"
                           "</ns1:value></ns1:floatValue></ns1:value></ns1:RecordField>",
                           "<ns1:dateAndTimeValue><ns1:value>1971-01-01T01:01:01Z</ns1:value>",
                           "<ns1:binaryDataValue><ns1:value>+/8=</ns1:value>",
                           "<ns1:asciiStringValue><ns1:value>a&lt;b</ns1:value>",
                           "<ns1:booleanValue><ns1:value>1</ns1:value>"}) {
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  }
  StorageValue control;
  control.name = "t";
  control.type = kStorageText;
  // The text is present, so the field check passes. It is the bell character that cannot be
  // written to the message, which gives kStorageBadText and no request.
  control.text = "bell\a";
  StorageCreateInput refused{"PlayerStats_v1", &control, 1};
  EXPECT_EQ(StorageCreateRecord(storage, &refused, RecordCreate, nullptr), nullptr);
  EXPECT_EQ(StorageGetStartRequestResult(storage), kStorageBadText);
}

TEST_F(StorageTest, SearchSendsEmptyOwnerIdsAndReadsTypedValues) {
  // Values in an answer carry no names. They are matched to the requested names by position, so
  // the order here must be that of the names list.
  const std::string rec = "<ArrayOfRecordValue><RecordValue><intValue><value>1650</value></intValue></RecordValue>"
                          "<RecordValue><asciiStringValue><value>Rider</value></asciiStringValue></RecordValue>"
                          "<RecordValue><booleanValue><value>true</value></booleanValue></RecordValue>"
                          "</ArrayOfRecordValue>";
  // The letters are UTF-8 in the answer and come out as UTF-16 in wideOut, while the ascii type of
  // the first record fills textOut. The boolean is the text 1, unlike the first record's true.
  const std::string rec2 = "<ArrayOfRecordValue><RecordValue><intValue><value>-3</value></intValue></RecordValue>"
                           "<RecordValue><unicodeStringValue><value>\xC3\xA9t\xC3\xA9</value></unicodeStringValue>"
                           "</RecordValue><RecordValue><booleanValue><value>1</value></booleanValue></RecordValue>"
                           "</ArrayOfRecordValue>";
  server.Add(StorageHttp200("<SearchForRecordsResponse><SearchForRecordsResult>Success</SearchForRecordsResult>"
                            "<values>" + rec + rec2 + "</values></SearchForRecordsResponse>"));
  const char* names[] = {"STAT_VELOX_ELO", "STAT_NICK", "flag"};
  StorageSearchInput in;
  // Filter, offset, surrounding and cache flag are left at their defaults. A missing filter is
  // omitted from the request, whereas the numbers are sent as 0.
  in.tableId = "PlayerStats_v1";
  in.fieldNames = names;
  in.fieldCount = 3;
  in.sort = "STAT_VELOX_ELO desc";
  in.max = 10;
  StorageOutcome o;
  ASSERT_NE(StorageSearchForRecords(storage, &in, RecordSearch, &o), nullptr);
  ThinkUntil(o);
  ASSERT_EQ(o.result, kStorageSuccess);
  // The row count is checked fatally, because the lines below index into the rows.
  ASSERT_EQ(o.records.size(), 2u);
  // The name comes from the request, which confirms the match by position.
  EXPECT_EQ(o.records[0][0].name, "STAT_VELOX_ELO");
  EXPECT_EQ(o.records[0][0].integer, 1650);
  EXPECT_EQ(o.records[0][1].textOut, "Rider");
  EXPECT_EQ(o.records[0][2].integer, 1);
  EXPECT_EQ(o.records[1][0].integer, -3);
  EXPECT_EQ(o.records[1][1].wideOut, u"\u00e9t\u00e9");
  EXPECT_EQ(o.records[1][2].integer, 0) << "a boolean is true only for the text \"true\"";
  const std::string body = LastBody();
  EXPECT_EQ(body.find("<ns1:filter>"), std::string::npos) << "no filter given, none sent";
  // The list of owner ids is sent even when it is empty. The blank in the sort text goes out as a
  // character reference.
  EXPECT_NE(body.find("<ns1:sort>STAT_VELOX_ELO&#x20;desc</ns1:sort><ns1:offset>0</ns1:offset><ns1:max>10</ns1:max>"
                      "<ns1:surrounding>0</ns1:surrounding><ns1:ownerids></ns1:ownerids><ns1:cacheFlag>0"
                      "</ns1:cacheFlag><ns1:fields><ns1:string>STAT_VELOX_ELO</ns1:string>"),
            std::string::npos)
      << body;
}

// The table rows are all failures, from the service, the contents of the answer or the HTTP
// status, and none may hand over an output. A count that succeeds follows at the end.
TEST_F(StorageTest, AnswersGiveTheirResults) {
  const std::string twoOfThree = "<ArrayOfRecordValue><RecordValue><intValue><value>1</value></intValue></RecordValue>"
                                 "<RecordValue><intValue><value>2</value></intValue></RecordValue></ArrayOfRecordValue>";
  // The lambda is called on the spot and puts the value under test in front of two valid ones. The
  // record then has the three values asked for, so only 40000, above the 16-bit maximum 32767, can
  // cause the error.
  const std::string oneValue = [](const std::string& typed) {
    return "<ArrayOfRecordValue><RecordValue>" + typed + "</RecordValue><RecordValue><intValue><value>0</value>"
           "</intValue></RecordValue><RecordValue><intValue><value>0</value></intValue></RecordValue>"
           "</ArrayOfRecordValue>";
  }("<shortValue><value>40000</value></shortValue>");
  // The result word is compared exactly, so Success with a trailing blank is not a success and
  // falls to kStorageOtherResult.
  auto searchAnswer = [](const std::string& word, const std::string& values) {
    return StorageHttp200("<SearchForRecordsResponse><SearchForRecordsResult>" + word +
                          "</SearchForRecordsResult><values>" + values + "</values></SearchForRecordsResponse>");
  };
  // An unknown value element is reported as such even though its record is also two values short.
  // Success without a values element counts as malformed, not as an empty result.
  struct Case {
    const char* what;
    std::string answer;
    int32_t result;
  } cases[] = {
      {"three names, two values", searchAnswer("Success", twoOfThree), kStorageMalformedAnswer},
      {"trailing blank", searchAnswer("Success ", ""), kStorageOtherResult},
      {"filter refused", searchAnswer("FilterInvalid", ""), kStorageFilterInvalid},
      {"ticket expired", searchAnswer("LoginTicketExpired", ""), 9},
      {"short out of range", searchAnswer("Success", oneValue), kStorageMalformedAnswer},
      {"unknown value element", searchAnswer("Success", "<ArrayOfRecordValue><RecordValue><moneyValue><value>1"
                                                        "</value></moneyValue></RecordValue></ArrayOfRecordValue>"),
       kStorageOtherResult},
      {"no result element", StorageHttp200("<SearchForRecordsResponse/>"), kStorageMalformedAnswer},
      {"no values", StorageHttp200("<SearchForRecordsResponse><SearchForRecordsResult>Success"
                                   "</SearchForRecordsResult></SearchForRecordsResponse>"),
       kStorageMalformedAnswer},
      {"server error", "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", kStorageConnectionError},
  };
  const char* names[] = {"a", "b", "c"};
  StorageSearchInput in;
  in.tableId = "PlayerStats_v1";
  in.fieldNames = names;
  in.fieldCount = 3;
  in.max = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One answer is queued for each search, so answers and requests stay in step through the loop.
    server.Add(c.answer);
    StorageOutcome o;
    ASSERT_NE(StorageSearchForRecords(storage, &in, RecordSearch, &o), nullptr);
    ThinkUntil(o);
    EXPECT_EQ(o.result, c.result);
    EXPECT_FALSE(o.hadOutput);
  }
  server.Add(StorageHttp200("<GetRecordCountResponse><GetRecordCountResult>Success</GetRecordCountResult>"
                            "<count>12</count></GetRecordCountResponse>"));
  // The last member is the cache flag and reaches the request as 1. In the filter only the blanks
  // are escaped; parentheses and the equals sign pass unchanged.
  StorageCountInput count{"PlayerStats_v1", "NOT (STAT_VELOX_ELO = 0)", 1};
  StorageOutcome o;
  ASSERT_NE(StorageGetRecordCount(storage, &count, RecordCount, &o), nullptr);
  ThinkUntil(o);
  EXPECT_EQ(o.result, kStorageSuccess);
  EXPECT_EQ(o.number, 12);
  EXPECT_NE(LastBody().find("<ns1:filter>NOT&#x20;(STAT_VELOX_ELO&#x20;=&#x20;0)</ns1:filter><ns1:cacheFlag>1"),
            std::string::npos);
}

// The request has already started when its interface goes away. It still runs to its end in the
// core, but its callback must not be called, since the caller may have freed what the user pointer
// refers to.
TEST_F(StorageTest, AnswerAfterShutdownCallsNothing) {
  server.Add(StorageHttp200("<GetRecordCountResponse><GetRecordCountResult>Success</GetRecordCountResult>"
                            "<count>1</count></GetRecordCountResponse>"));
  StorageCountInput count{"PlayerStats_v1", nullptr, 0};
  StorageOutcome o;
  ASSERT_NE(StorageGetRecordCount(storage, &count, RecordCount, &o), nullptr);
  StorageShutdown(storage);
  // Keeps TearDown from shutting the same interface down again.
  storage = nullptr;
  // The first loop thinks until the request has reached the server, the second until no task is
  // left. Checking calls any earlier would prove nothing, as the answer might still be on its way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  while (CoreTaskCount() > 0 && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  EXPECT_EQ(o.calls, 0);
}

}  // namespace
