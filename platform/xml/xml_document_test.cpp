// The reader on answers a directory server might send: GBK under any declaration, entities it
// must not resolve, malformed and hostile documents.
#include "platform/xml/xml_document.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/xml/xml_nesting_internal.h"

namespace plat {
namespace {

TEST(XmlDocumentTest, DecodesGbkWhateverTheDeclarationSays) {
  // "部门" in GBK bytes, inside a document that claims to be UTF-8.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root name=\"\xb2\xbf\xc3\xc5\">"
                     "<!-- note --><a>x<b>\xb2\xbf</b>y</a><![CDATA[z]]><c/></root>";
  Result<XmlDocument> document = XmlDocument::LoadGbk(text);
  ASSERT_TRUE(document.ok()) << document.status().ToString();
  XmlNode root = document->DocumentElement();
  EXPECT_EQ("root", root.Name());
  EXPECT_EQ("\xb2\xbf\xc3\xc5", root.Attribute("name"));
  EXPECT_EQ("", root.Attribute("missing"));
  std::vector<XmlNode> children = root.ChildElements();
  ASSERT_EQ(2u, children.size());
  EXPECT_EQ("x\xb2\xbfy", children[0].Text());
  EXPECT_EQ("x\xb2\xbfyz", root.Text());
  EXPECT_TRUE(root.Child("nothing").IsNull());
  EXPECT_EQ("", root.Child("nothing").Text());
}

// Most answers are read in GBK as they stand, the rest through UTF-8; both must read alike:
// second bytes that are ASCII ("]" and "|"), character references, a CDATA section whose "]]>"
// would start inside a character, bytes that are no GBK character, the one-byte euro sign.
TEST(XmlDocumentTest, EveryAnswerReadsAsThroughUtf8) {
  struct Case {
    const char* text;
    const char* value;  // attribute a of the document element
    const char* inner;  // its Text()
  } cases[] = {
      {"<r a=\"\xb0\x5d|\x83\x7c\">t\xb0\x5d<i b=\"1\"/></r>", "\xb0\x5d|\x83\x7c", "t\xb0\x5d"},
      {"<r a=\"&#x5F20;&amp;\xd5\xc5\">&#20320;</r>", "\xd5\xc5&\xd5\xc5", "\xc4\xe3"},
      {"<r a=\"x\"><![CDATA[\xb0\x5d]>]]></r>", "x", "\xb0\x5d]>"},
      {"<r a=\"\xff\x80x\"><!-- \xb0\x5d --></r>", "?\x80x", ""},
      {"<r \xb2\xbf=\"1\" a=\"\r\n\t\xb2\xbf\"/>", "  \xb2\xbf", ""},  // CR LF is one line end
  };
  for (const Case& c : cases) {
    Result<XmlDocument> document = XmlDocument::LoadGbk(c.text);
    ASSERT_TRUE(document.ok()) << c.text << ": " << document.status().ToString();
    XmlNode root = document->DocumentElement();
    EXPECT_EQ(c.value, root.Attribute("a")) << c.text;
    EXPECT_EQ(c.inner, root.Text()) << c.text;
    EXPECT_EQ("r", root.Name()) << c.text;
  }
}

// The one-pass reader must answer exactly as one Attribute and HasAttribute call per name, on
// elements whose attributes come in another order, repeat, or are missing.
TEST(XmlDocumentTest, AttributesAtOnceAnswerAsOneByOne) {
  std::vector<const char*> short_list = {"A", "B", "\xb2\xbf", "C", "A", "missing", ""};
  // A list too long for the one-pass reader, which then asks name by name.
  std::vector<const char*> long_list;
  for (int round = 0; round < 10; ++round) {
    long_list.insert(long_list.end(), short_list.begin(), short_list.end());
  }
  const XmlAttributeNames lists[] = {{short_list.data(), short_list.size()},
                                     {long_list.data(), long_list.size()}};
  const char* const elements[] = {
      "<e A=\"1\" B=\"2\" \xb2\xbf=\"\xc3\xc5\" C=\"\"/>",
      "<e C=\"c\" \xb2\xbf=\"x\" B=\"b\" A=\"a\"/>",
      "<e A=\"first\" A=\"second\" AB=\"no\" BA=\"no\"/>",
      "<e/>",
  };
  for (const char* element : elements) {
    Result<XmlDocument> document = XmlDocument::LoadGbk(std::string("<r>") + element + "</r>");
    ASSERT_TRUE(document.ok()) << element << ": " << document.status().ToString();
    for (XmlNode node : {document->DocumentElement().ChildElements().at(0), XmlNode()}) {
      for (const XmlAttributeNames& names : lists) {
        std::vector<std::string> values(names.size(), "stale");
        std::vector<std::string*> targets;
        for (std::string& value : values) {
          targets.push_back(&value);
        }
        std::unique_ptr<bool[]> found(new bool[names.size()]);
        node.Attributes(names, targets.data(), found.get());
        for (std::size_t i = 0; i < names.size(); ++i) {
          EXPECT_EQ(node.Attribute(names.name(i)), values[i]) << element << " " << names.name(i);
          EXPECT_EQ(node.HasAttribute(names.name(i)), found[i]) << element << " " << names.name(i);
        }
        node.Attributes(names, targets.data(), nullptr);  // the values alone
        EXPECT_EQ(node.Attribute("A"), values[0]) << element;
      }
    }
  }
}

TEST(XmlDocumentTest, LoadsNoDocumentTypeOrExternalEntity) {
  std::string text =
      "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file:///etc/passwd\"><!ENTITY big \"AAAA\">]>"
      "<r>&xxe;&big;</r>";
  Result<XmlDocument> document = XmlDocument::LoadGbk(text);
  if (document.ok()) {
    std::string value = document->DocumentElement().Text();
    EXPECT_EQ(std::string::npos, value.find("root:"));
    EXPECT_EQ(std::string::npos, value.find("AAAA"));
  }
}

TEST(XmlDocumentTest, RefusesMalformedAndDeeplyNestedAnswers) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) {
    deep += "<a>";
  }
  for (int i = 0; i < 100000; ++i) {
    deep += "</a>";
  }
  const std::string cases[] = {"", "<a>", "<a></b>", std::string("\0\0\0", 3), "not xml", deep,
                               "<a>" + std::string(1 << 20, '\xff') + "</a"};
  for (const std::string& text : cases) {
    Result<XmlDocument> document = XmlDocument::LoadGbk(text);
    EXPECT_FALSE(document.ok()) << text.substr(0, 20);
  }
}

// A deep answer is refused at the element that goes too deep, before a tree is built of the rest.
TEST(XmlDocumentTest, RefusesADeepAnswerAtTheElementThatGoesTooDeep) {
  constexpr int kLevels = 2000000;
  std::string deep;
  deep.reserve(kLevels * 7);
  for (int i = 0; i < kLevels; ++i) {
    deep += "<a>";
  }
  for (int i = 0; i < kLevels; ++i) {
    deep += "</a>";
  }
  Result<XmlDocument> document = XmlDocument::LoadGbk(deep);
  ASSERT_FALSE(document.ok());
  EXPECT_TRUE(document.status().Is(kErrorInvalidData));
  const std::string offset = std::to_string((XmlDocument::kMaxDepth + 1) * 3);
  EXPECT_EQ(document.status().context(),
            "parse XML answer: elements nested deeper than 256 levels at offset " + offset);
}

TEST(XmlNestingTest, CountsStartTagsOfElementsOnly) {
  const struct {
    const char* text;
    const char* too_deep;  // where the element nested deeper than 2 starts; nullptr: none
  } cases[] = {
      {"<r><a><b/></a><a><b></b></a></r>", nullptr},
      {"<r><a><b><c/></b></a></r>", "<c/>"},
      {"<r><a><b>t</b></a><a><b><c>", "<c>"},
      {"<r><!-- <a><b><c> --><a/></r>", nullptr},
      {"<r><![CDATA[<a><b><c>]]><a/></r>", nullptr},
      {"<r><?pi <a><b><c> ?><a/></r>", nullptr},
      {"<!DOCTYPE r [<!ENTITY e \"<a><b><c>\"><!-- ] -->]><r><a/></r>", nullptr},
      {"<r><a v=\"/>\"><b w='>'><c x=\"<\"/></b></a></r>", "<c x"},
      {"</x></x><r><a><b/></a></r>", nullptr},
      {"<r><a v='\">'><b w=\"'>\"><c/></b></a></r>", "<c/>"},
      {"<r><a v=\"x'\" w='>'><b><c x=\"/></r>", "<c x"},
      {"<r><a v=\"><b><c>", nullptr},
  };
  for (const auto& c : cases) {
    const std::string_view text(c.text);
    const std::size_t expected =
        c.too_deep == nullptr ? std::string_view::npos : text.find(c.too_deep);
    EXPECT_EQ(detail::OffsetNestedDeeperThan(text, 2), expected) << c.text;
  }
}

}  // namespace
}  // namespace plat
