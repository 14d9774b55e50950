#include "Setupbox/DefaultBrowser.h"

#include "pl/process.h"

const std::string& FindDefaultBrowser(std::string& browser) {
  if (browser.empty()) browser = pl::FindProgramOnPath("xdg-open");
  if (browser.empty()) return browser;
  // The program path: up to the closing quote when it opens with one,
  // else up to the first blank.
  size_t start = 0;
  while (start < browser.size() && (browser[start] == ' ' || browser[start] == '\t')) ++start;
  std::string path;
  if (start < browser.size() && browser[start] == '"') {
    const size_t close = browser.find('"', start + 1);
    path = browser.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
  } else {
    const size_t end = browser.find_first_of(" \t", start);
    path = browser.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  if (path.size() > kBrowserPathMax) {
    // Cut before a character, never through one.
    size_t cut = kBrowserPathMax;
    while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) --cut;
    path.resize(cut);
  }
  browser = path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
  return browser;
}
