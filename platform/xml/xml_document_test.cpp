// The reader on answers a directory server might send: GBK under any declaration, entities it
// must not resolve, malformed and hostile documents.
#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace plat
