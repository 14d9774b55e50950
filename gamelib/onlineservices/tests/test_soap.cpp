/*
 * Exercises the SOAP layer from both ends: the exact text a request message is written as, how an
 * answer is parsed and read field by field, and whole calls over HTTP to a scripted server. A
 * message is filled element by element and must be ended before it is sent. A call advances only
 * while CoreThink runs, and finishes by handing a result code and, on success, a parsed answer to
 * the callback. The call tests collect that in a SoapOutcome, which must outlive the call because
 * the callback holds a pointer to it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "ScriptedHttpServer.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"
#include "gamelib/onlineservices/http/SoapCall.h"
#include "gamelib/onlineservices/http/SoapMessage.h"
#include "pl/utf16.h"

using namespace OnlineSvc;

namespace {

// Stops before the closing bracket of the envelope tag, because the caller's own namespaces are
// written as further attributes before the tag is closed.
const char kEnvelopeHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

TEST(SoapMessage, EnvelopeAndElementsAreWrittenWithoutWhiteSpace) {
  const SoapNamespace ns[] = {{"ns1", "urn:svc"}};
  // The message comes from SoapMessageNew, so the pointer is given SoapMessageFree as its deleter
  // and an early return from a failed assertion still releases it.
  std::unique_ptr<SoapMessage, void (*)(SoapMessage*)> m(SoapMessageNew(ns, 1), SoapMessageFree);
  ASSERT_TRUE(m);
  ASSERT_TRUE(XmlWriteStartElement(m.get(), "ns1", "Call"));
  ASSERT_TRUE(XmlWriteIntElement(m.get(), "ns1", "i", -7));
  ASSERT_TRUE(XmlWriteInt64Element(m.get(), "ns1", "l", 1234567890123LL));
  ASSERT_TRUE(XmlWriteFloatElement(m.get(), "ns1", "f", 1.5));
  const uint8_t bytes[] = {0x00, 0x0a, 0xff};
  ASSERT_TRUE(XmlWriteHexElement(m.get(), "ns1", "h", bytes, 3));
  ASSERT_TRUE(XmlWriteBase64Element(m.get(), "ns1", "b", "hello", 5));
  // 951782400 is midnight UTC on the leap day, and 3723 seconds are 1 h 2 min 3 s, hence 01:02:03.
  ASSERT_TRUE(XmlWriteDateTimeElement(m.get(), "ns1", "t", 951782400 + 3723));  // 2000-02-29
  // The same three bytes as the hex element, but as a number: the leading zero byte is dropped and
  // 000aff becomes 0aff.
  ASSERT_TRUE(XmlWriteLargeIntElement(m.get(), "ns1", "n", bytes, 3));
  ASSERT_TRUE(XmlWriteEndElement(m.get(), "ns1", "Call"));
  SoapMessageEnd(m.get());
  EXPECT_EQ(m->Text(), std::string(kEnvelopeHead) +
                           " xmlns:ns1=\"urn:svc\"><SOAP-ENV:Body><ns1:Call><ns1:i>-7</ns1:i>"
                           "<ns1:l>1234567890123</ns1:l><ns1:f>1.500000</ns1:f><ns1:h>000aff</ns1:h>"
                           "<ns1:b>aGVsbG8=</ns1:b><ns1:t>2000-02-29T01:02:03Z</ns1:t><ns1:n>0aff</ns1:n>"
                           "</ns1:Call></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  EXPECT_FALSE(XmlWriteIntElement(m.get(), "ns1", "late", 1)) << "a closed message takes nothing more";
}

// Narrow text is escaped one byte at a time, so the two UTF-8 bytes of an accented letter become
// two references. Blanks, tabs and line ends are escaped too, while a control character such as
// 0x07 makes the write fail.
TEST(SoapMessage, TextIsEscapedByteByByteAndControlsAreRefused) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"a b", true, "a&#x20;b"},
      {"<&>'\"", true, "&lt;&amp;&gt;&apos;&quot;"},
      {"tab\there", true, "tab&#x09;here"},
      {"line\r\n", true, "line&#x0d;&#x0a;"},
      {"\xc3\xa9", true, "&#xc3;&#xa9;"},
      {"bell\x07", false, nullptr},
      {"</x><evil>", true, "&lt;/x&gt;&lt;evil&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // A message made directly, without SoapMessageNew, has no envelope, so Text holds just the
    // element under test.
    SoapMessage m;
    EXPECT_EQ(XmlWriteTextElement(&m, nullptr, "v", c.in), c.ok);
    if (c.ok) {
      EXPECT_EQ(m.Text(), std::string("<v>") + c.out + "</v>");
    }
  }
  // Wide text gives one reference per UTF-16 unit, so the accented letter is the single reference
  // e9 here. A lone surrogate, 0xFFFE and 0xFFFF are not XML characters and are refused.
  struct WideCase {
    std::u16string in;
    bool ok;
    const char* out;
  } wide[] = {
      {u"\u00e9t\u00e9", true, "&#xe9;t&#xe9;"},
      {u"\u20ac", true, "&#x20ac;"},
      {std::u16string(1, char16_t(0xD800)), false, nullptr},
      {std::u16string(1, char16_t(0xFFFE)), false, nullptr},
      {std::u16string(1, char16_t(0xFFFF)), false, nullptr},
  };
  for (const WideCase& c : wide) {
    SoapMessage m;
    EXPECT_EQ(XmlWriteWideTextElement(&m, nullptr, "w", c.in.c_str()), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(m.Text(), std::string("<w>") + c.out + "</w>");
    // What a reader of the request gets back is the text as UTF-8.
    int result = -1;
    std::unique_ptr<SoapAnswer> read(SoapAnswer::Parse(m.Text().data(), m.Text().size(), &result));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(pl::FromUtf8(read->Elements()[0].text.c_str()), c.in);
  }
  SoapMessage m;
  // The text is fine, but an element name with a blank in it would break the markup, so the name
  // is checked as well.
  EXPECT_FALSE(XmlWriteTextElement(&m, "p", "bad name", "x"));
}

// The code element occurs twice: 12 inside Result, and 99 after it as a sibling. Reading 99 where
// 12 is expected would mean that the reader left its element.
const char kAnswer[] =
    "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><r:Result xmlns:r=\"urn:r\"><r:code>12</r:code><r:row><r:v>a</r:v></r:row>"
    "<r:row><r:v>b</r:v></r:row><r:hex>00ff</r:hex><r:b64>aGk=</r:b64><r:big>1ab</r:big>"
    "<r:when>2000-02-29T01:02:03Z</r:when><r:f>2.5</r:f><r:text>x &amp; y</r:text></r:Result>"
    "<r:code xmlns:r=\"urn:r\">99</r:code></soap:Body></soap:Envelope>";

// The answer keeps a current element and a position among its children. Reads take the next child
// of the given name and move that position on; MoveToChild descends, MoveToNext goes forward
// through the document, and prefixes are ignored throughout.
TEST(SoapAnswer, ReadsByLocalNameInDocumentOrder) {
  int result = -1;
  std::unique_ptr<SoapAnswer> a(SoapAnswer::Parse(kAnswer, sizeof(kAnswer) - 1, &result));
  ASSERT_TRUE(a);
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(a->MoveToNext("Result"));
  int32_t code = 0;
  EXPECT_TRUE(a->ReadInt("code", &code));
  EXPECT_EQ(code, 12);
  EXPECT_EQ(a->CountChildren("row"), 2);
  std::string v;
  ASSERT_TRUE(a->MoveToChild("row"));
  EXPECT_TRUE(a->ReadString("v", &v, 10));
  EXPECT_EQ(v, "a");
  ASSERT_TRUE(a->MoveToNext("row"));
  EXPECT_TRUE(a->ReadString("v", &v, 10));
  EXPECT_EQ(v, "b");
  // The cursor is inside the second row by now, and hex is a child of Result, so the search starts
  // again from the top.
  a->MoveToStart();
  ASSERT_TRUE(a->MoveToNext("Result"));
  uint8_t bytes[4];
  size_t n = 0;
  EXPECT_TRUE(a->ReadHex("hex", bytes, 4, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(bytes[1], 0xff);
  std::vector<uint8_t> b64;
  EXPECT_TRUE(a->ReadBase64("b64", &b64, 16));
  EXPECT_EQ(std::string(b64.begin(), b64.end()), "hi");
  // An odd number of digits is allowed for a large integer: 1ab is read as 01 ab, two bytes.
  EXPECT_TRUE(a->ReadLargeInt("big", bytes, 4, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(bytes[0], 0x01);
  int64_t when = 0;
  EXPECT_TRUE(a->ReadDateTime("when", &when));
  EXPECT_EQ(when, 951782400 + 3723);
  float f = 0;
  EXPECT_TRUE(a->ReadFloat("f", &f));
  EXPECT_EQ(f, 2.5f);
  // The limit counts characters after the entity is decoded, so the ampersand is one of the three.
  EXPECT_TRUE(a->ReadString("text", &v, 3));
  EXPECT_EQ(v, "x &") << "texts are cut to the reader's limit";
  EXPECT_FALSE(a->ReadInt("code", &code)) << "children before the last one read are not read again";
  ASSERT_TRUE(a->MoveToNext("code"));
  EXPECT_FALSE(a->ReadInt("nothing", &code));
}

// Broken markup, document type declarations and excessive nesting all give no answer and the
// result 7. Starting result at -1 shows that Parse really wrote it.
TEST(SoapAnswer, MalformedFieldsAndDocumentsAreRefused) {
  const char* docs[] = {
      "", "<a>", "not xml", "<a><b></a>",
      "<!DOCTYPE a [<!ENTITY x \"boom\">]><a>&x;</a>",
      "<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>",
  };
  for (const char* d : docs) {
    SCOPED_TRACE(d);
    int result = -1;
    std::unique_ptr<SoapAnswer> a(SoapAnswer::Parse(d, std::strlen(d), &result));
    EXPECT_FALSE(a);
    EXPECT_EQ(result, 7);
  }
  // This document is well formed, so its 200 levels of nesting are the only reason to refuse it.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<d>";
  for (int i = 0; i < 200; ++i) deep += "</d>";
  int result = -1;
  EXPECT_FALSE(SoapAnswer::Parse(deep.data(), deep.size(), &result));
  EXPECT_EQ(result, 7);

  // The i texts have a trailing letter and a value above the 32-bit maximum 2147483647. The h
  // texts have a bad digit, an odd digit count and one byte too many; the rest are text that is
  // not base64 and a month 13.
  const char fields[] = "<r><i>12x</i><i>99999999999</i><h>0g</h><h>abc</h><h>001122</h><b>@@</b><t>2000-13-01T00:00:00Z</t></r>";
  std::unique_ptr<SoapAnswer> a(SoapAnswer::Parse(fields, sizeof(fields) - 1, &result));
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->MoveToNext("r"));
  int32_t i = 0;
  EXPECT_FALSE(a->ReadInt("i", &i));
  EXPECT_FALSE(a->ReadInt("i", &i));
  uint8_t h[2];
  size_t n;
  EXPECT_FALSE(a->ReadHex("h", h, 2, &n));
  EXPECT_FALSE(a->ReadHex("h", h, 2, &n));
  EXPECT_FALSE(a->ReadHex("h", h, 2, &n)) << "three bytes do not fit two";
  std::vector<uint8_t> b;
  EXPECT_FALSE(a->ReadBase64("b", &b, 10));
  int64_t t;
  EXPECT_FALSE(a->ReadDateTime("t", &t));
}

struct SoapOutcome {
  int calls = 0;
  int result = -1;
  int32_t code = 0;
};

// The answer is null when the call failed, and code then keeps its 0. Moving to Result first makes
// the read find the inner code.
void RecordSoap(int result, const SoapMessage*, SoapAnswer* answer, void* user) {
  auto* o = static_cast<SoapOutcome*>(user);
  ++o->calls;
  o->result = result;
  if (answer && answer->MoveToNext("Result")) answer->ReadInt("code", &o->code);
}

class SoapCallTest : public ::testing::Test {
 protected:
  void SetUp() override { CoreStart(); }
  // Shutdown only begins here and is completed by further thinks. The deadline turns a task that
  // never ends into a failed check instead of a hang.
  void TearDown() override {
    CoreShutdown();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CoreGetStatus() == kCoreShuttingDown && std::chrono::steady_clock::now() < deadline) CoreThink(0);
    EXPECT_EQ(CoreGetStatus(), kCoreDown);
  }
  // The second loop runs on after the callback until no task is left. It gives a wrong second call
  // the chance to show up in calls, and makes sure nothing still points at the outcome on the
  // test's stack.
  void ThinkUntil(const SoapOutcome& o) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (o.calls == 0 && std::chrono::steady_clock::now() < deadline) CoreThink(0);
    while (CoreTaskCount() > 0 && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  }
  olstest::ScriptedHttpServer server;
};

TEST_F(SoapCallTest, AnswersReachTheCallbackOnce) {
  struct Case {
    std::string answer;
    int result;
    int32_t code;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sizeof(kAnswer) - 1) + "\r\n\r\n" + kAnswer, 0, 12},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n<a><b", 7, 0},
      {"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", 12, 0},
  };
  // One ended message serves all three calls and is freed after the last, so a call only borrows
  // it and the caller must keep it until the callback has run.
  SoapMessage* m = SoapMessageNew(nullptr, 0);
  XmlWriteIntElement(m, nullptr, "x", 1);
  SoapMessageEnd(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    server.Add(c.answer);
    SoapOutcome o;
    ASSERT_TRUE(SoapCallNew(server.Url("/svc").c_str(), "SOAPAction: \"urn:svc#Call\"", m, RecordSoap, &o));
    ThinkUntil(o);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.code, c.code);
  }
  const std::string req = server.Requests().at(0);
  EXPECT_NE(req.find("\r\nSOAPAction: \"urn:svc#Call\"\r\n"), std::string::npos);
  EXPECT_NE(req.find("\r\nContent-Type: text/xml\r\n"), std::string::npos);
  // The body starts four characters past the blank line's first byte and must equal the message
  // text exactly.
  EXPECT_EQ(req.substr(req.find("\r\n\r\n") + 4), m->Text());
  SoapMessageFree(m);
}

TEST_F(SoapCallTest, CancelGivesEighteen) {
  // The header promises 100 bytes but only 7 are sent, so the call is still waiting for the rest
  // when it is cancelled.
  server.Add("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", true);
  SoapMessage* m = SoapMessageNew(nullptr, 0);
  SoapMessageEnd(m);
  SoapOutcome o;
  SoapCall* c = SoapCallNew(server.Url("/svc").c_str(), "SOAPAction: \"x\"", m, RecordSoap, &o);
  ASSERT_TRUE(c);
  CoreThink(0);
  // Cancelling does not silence the callback: it still runs exactly once, with result 18.
  SoapCallCancel(c);
  ThinkUntil(o);
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.result, 18);
  SoapMessageFree(m);
}

}  // namespace
