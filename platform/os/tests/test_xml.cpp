// The small XML document: elements, attributes and text as the readers
// above see them, and malformed input refused without reading past it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "pl/xml.h"

namespace {

TEST(Xml, ElementsAttributesAndFoldedText) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n<MAP name=\"game\">\n"
      "  <ACTION name=\"a &amp; b\" fTh='0.5'>\n"
      "    <BUTTON><VALUE>  KEYB_UP \n\t X </VALUE><VALUE/></BUTTON>\n"
      "    <BUTTON><!-- c --><VALUE>&#x41;&lt;</VALUE></BUTTON>\n"
      "  </ACTION>\n  <Other><![CDATA[1 2 3 4]]></Other>\n</MAP>";
  pl::XmlElement root;
  std::string error;
  ASSERT_TRUE(pl::ParseXml(text.data(), text.size(), &root, &error)) << error;
  EXPECT_EQ(root.name, "MAP");
  EXPECT_STREQ(root.Attribute("name"), "game");
  EXPECT_EQ(root.Attribute("missing"), nullptr);
  EXPECT_EQ(root.Text(), nullptr);  // its first child is an element
  ASSERT_EQ(root.children.size(), 2u);
  const pl::XmlElement& action = root.children[0];
  EXPECT_STREQ(action.Attribute("name"), "a & b");
  EXPECT_STREQ(action.Attribute("fTh"), "0.5");
  ASSERT_EQ(action.children.size(), 2u);
  ASSERT_EQ(action.children[0].children.size(), 2u);
  EXPECT_STREQ(action.children[0].children[0].Text(), "KEYB_UP X");
  EXPECT_EQ(action.children[0].children[1].Text(), nullptr);
  ASSERT_EQ(action.children[1].children.size(), 1u);
  EXPECT_STREQ(action.children[1].children[0].Text(), "A<");
  EXPECT_STREQ(root.children[1].Text(), "1 2 3 4");
}

// Each text sits at the very end of its own allocation, so that a read past
// it is caught by the address sanitizer.
TEST(Xml, MalformedInputIsRefused) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep.insert(0, "<a>").append("</a>");
  const std::string cases[] = {
      "",
      "no markup",
      "<a>",
      "<a></b>",
      "<a x=\"1></a>",
      std::string("<a>\xC3", 4),            // a cut two-byte character
      std::string("<a>\xE2\x82", 5),        // a cut three-byte character
      std::string("<a>x</a>\0<b/>", 13),    // a zero byte inside
      "<a>&undefined;</a>",
      deep,
  };
  for (const std::string& c : cases) {
    std::unique_ptr<char[]> exact(new char[c.size() ? c.size() : 1]);
    std::memcpy(exact.get(), c.data(), c.size());
    pl::XmlElement root;
    std::string error;
    EXPECT_FALSE(pl::ParseXml(exact.get(), c.size(), &root, &error)) << c.substr(0, 40);
    EXPECT_FALSE(error.empty());
  }
}

// An external entity is never loaded.
TEST(Xml, ExternalEntitiesStayUnread) {
  const std::string text =
      "<!DOCTYPE a [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><a>&xxe;</a>";
  pl::XmlElement root;
  if (pl::ParseXml(text.data(), text.size(), &root)) {
    EXPECT_EQ(root.Text(), nullptr);
  }
}

}  // namespace
