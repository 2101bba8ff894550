// The page's elements as the host runs them, from well-formed and broken markup.
#include "tools/pagehost/html_page.h"

#include <gtest/gtest.h>

namespace pagehost {
namespace {

// Over seven lines of markup, title white space collapses, body text leaves out both script
// bodies, and the four elements come back in document order; the last script's line is where its
// text begins.
TEST(HtmlPageTest, ElementsInDocumentOrderWithTheirLines) {
  const ParsedPage page = ParseHtmlPage(
      "<html><head><title> The  portal </title>\n"
      "<script src=\"a.js\"></script></head>\n"
      "<body>Hello\n<object id=\"o\" classid=\"clsid:1234\" width=\"300\" height=\"40px\"><param name=\"p\" value=\"v\">"
      "</object>\n"
      "<script language=\"VBScript\">\nx = 1</script>\n"
      "<script>\nvar y;</script> world</body></html>");
  EXPECT_EQ(page.title, "The portal");
  EXPECT_EQ(page.body_text, "Hello world");
  ASSERT_EQ(page.elements.size(), 4u);
  EXPECT_EQ(page.elements[0].src, "a.js");
  EXPECT_EQ(page.elements[0].line, 2);
  EXPECT_EQ(page.elements[1].kind, PageElement::Kind::Object);
  EXPECT_EQ(page.elements[1].classid, "clsid:1234");
  EXPECT_EQ(page.elements[1].width, "300");
  EXPECT_EQ(page.elements[1].height, "40px");
  ASSERT_EQ(page.elements[1].params.size(), 1u);
  EXPECT_EQ(page.elements[1].params[0].second, "v");
  EXPECT_FALSE(IsJavaScriptLanguage(page.elements[2].language));
  EXPECT_TRUE(IsJavaScriptLanguage(page.elements[3].language));
  EXPECT_EQ(page.elements[3].text, "\nvar y;");
  EXPECT_EQ(page.elements[3].line, 7);
}

TEST(HtmlPageTest, HostileNestingIsCutNotFollowed) {
  std::string html;
  // 1500 nested spans put both scripts far below the walk's depth limit of 1000.
  for (int i = 0; i < 1500; ++i) {
    html += "<span>";
  }
  html += "<script>deep</script>";
  const ParsedPage page = ParseHtmlPage(html + "<script>x</script>");
  // Gumbo closes nothing here, so both scripts sit below the walk's depth limit.
  EXPECT_TRUE(page.elements.empty());
  // Empty input gives an empty page rather than a failure.
  EXPECT_TRUE(ParseHtmlPage("").elements.empty());
  // The explicit length keeps the NUL byte; with an invalid byte and an unfinished tag the parse
  // still succeeds and yields nothing to run.
  EXPECT_TRUE(ParseHtmlPage(std::string("\0\xff<scr", 6)).elements.empty());
}

}  // namespace
}  // namespace pagehost
