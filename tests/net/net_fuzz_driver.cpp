// A plain fuzz driver for the readers that take what a server sends: the XML reader and the
// directory record parser, the web-mail hidden-input parser and its attribute lookup, the raw
// response-header parser and the URL parser. Method: every corpus file is fed as it is, then
// in a fixed number of seeded mutations (bit flips, cuts, repeats, inserted markup, nesting,
// random bytes). A crash or a sanitizer report fails the run; the seed is printed for replay.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "addressbook/common/data_provider.h"
#include "mailbutton/attachment_exchange.h"
#include "platform/inet/http_headers.h"
#include "platform/inet/url.h"
#include "platform/xml/xml_document.h"

namespace {

void Feed(const std::string& input) {
  plat::Result<plat::XmlDocument> document = plat::XmlDocument::LoadGbk(input);
  if (document.ok()) {
    plat::XmlNode root = document->DocumentElement();
    (void)root.Text();
    for (const plat::XmlNode& child : root.ChildElements()) {
      (void)child.Attribute("USNM");
    }
  }
  addressbook::AddrRecordArray records;
  addressbook::CDataProvider::ParseXml(input, &records);
  std::vector<dorvik::AttachmentRecord> attachments;
  dorvik::AttachmentExchange::ParseHiddenInputs(input, attachments);
  (void)dorvik::GetAttributeValue(input, "value");
  plat::HttpHeaders headers = plat::ParseHttpHeaders(input);
  (void)headers.GetAll("Set-Cookie");
  (void)plat::ParseUrl(input, plat::MissingScheme::Https);
}

std::string Mutate(const std::string& seed, std::mt19937_64& random) {
  std::string text = seed;
  static const char* const kPieces[] = {"<", ">", "\"", "=", "<input type=\"hidden\" ",
                                        "name=\"FileSize\" value=\"-9999\"", "<a>", "</a>",
                                        "\r\n", ":", "&#x0;", "&amp;", "<![CDATA[", "<!DOCTYPE",
                                        "\xff\xfe", "\x81"};
  int steps = 1 + static_cast<int>(random() % 4);
  for (int step = 0; step < steps; ++step) {
    std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 6) {
      case 0:
        if (!text.empty() && at < text.size()) {
          text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
        }
        break;
      case 1:
        text.resize(at);
        break;
      case 2:
        text.insert(at, text.substr(at, random() % 64));
        break;
      case 3:
        text.insert(at, kPieces[random() % (sizeof(kPieces) / sizeof(kPieces[0]))]);
        break;
      case 4: {
        std::string nest;
        std::size_t depth = random() % 2000;
        for (std::size_t i = 0; i < depth; ++i) {
          nest += "<n USNM=\"x\">";
        }
        text.insert(at, nest);
        break;
      }
      default:
        for (int i = 0; i < 8; ++i) {
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(random()));
        }
        break;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER [MUTATIONS_PER_FILE [SEED]]\n", argv[0]);
    return 2;
  }
  int mutations = argc > 2 ? std::atoi(argv[2]) : 300;
  std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : std::random_device{}();
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 random(seed);

  std::vector<std::string> corpus;
  DIR* folder = opendir(argv[1]);
  if (folder == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    std::ifstream file(std::string(argv[1]) + "/" + entry->d_name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    corpus.push_back(bytes.str());
  }
  closedir(folder);
  if (corpus.empty()) {
    std::fprintf(stderr, "empty corpus\n");
    return 2;
  }
  std::size_t fed = 0;
  for (const std::string& input : corpus) {
    Feed(input);
    ++fed;
    for (int i = 0; i < mutations; ++i) {
      Feed(Mutate(input, random));
      ++fed;
    }
  }
  std::printf("%zu passed, 0 failed\n", fed);
  return 0;
}
