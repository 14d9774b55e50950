// Shared by the database tests: a scratch folder owned by the fixture, XML
// sources converted to binary caches with the project's own converter, and
// documents opened through the XML wrapper as the game opens them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gamelib/database/master/DBReaders.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/XmlToBml.h"

class DbScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbdb.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    for (CKD_AbsXmlDoc* d : m_docs) DB::CloseDocument(d);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  // Writes name.xml with text and its binary cache; answers the XML path.
  std::string WriteXml(const std::string& name, const std::string& text) {
    std::string path = m_dir + "/" + name + ".xml";
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << text;
    std::string why;
    EXPECT_TRUE(XmlLib::ConvertXmlFileToBml(path.c_str(), &why)) << why;
    return path;
  }

  // The root of a document made from text; closed by TearDown.
  CKD_AbsXmlElement* Root(const std::string& text) {
    CKD_AbsXmlDoc* doc = DB::OpenDocument(WriteXml("doc" + std::to_string(m_docs.size()), text).c_str());
    if (!doc) return nullptr;
    m_docs.push_back(doc);
    return DB::RootOf(doc);
  }

  std::string m_dir;
  std::vector<CKD_AbsXmlDoc*> m_docs;
};
