// The page host against real pages: an HTTP server on 127.0.0.1 serves them, ComTest.dll's
// control (safe for scripting, site-locked to 127.0.0.1) is registered on a temporary machine,
// and the scripted front-end answers the message boxes.
#include "tools/pagehost/page_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <httplib.h>

#include "platform/com/activation.h"
#include "platform/com/inproc_server.h"
#include "platform/registry/registry_api.h"
#include "platform/text/gbk.h"
#include "platform/testing/temp_machine.h"

namespace pagehost {
namespace {

// The machine path the test control's DLL is copied to and registered from.
constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\ComTest.dll";
// The test control's class, written the way <object> classid attributes write it.
constexpr char kTestClassId[] = "clsid:3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11";

class PageServer {
 public:
  PageServer() {
    // The pattern takes every path, and request.path keeps its leading slash, so pages are keyed
    // as "/page.html". Unknown paths get 404 with no body.
    m_server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
      auto page = m_pages.find(request.path);
      if (page == m_pages.end()) {
        response.status = 404;
        return;
      }
      for (const auto& header : page->second.headers) {
        response.set_header(header.first, header.second);
      }
      // Every page goes out as text/html with no charset, after any headers it was added with,
      // such as Set-Cookie.
      response.set_content(page->second.body, "text/html");
    });
    // bind_to_any_port picks a free port and returns it, so Url can build addresses before the
    // listening thread starts.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
  }
  ~PageServer() {
    // stop makes listen_after_bind return, so the join does not wait forever.
    m_server.stop();
    m_thread.join();
  }
  void Add(const std::string& path, const std::string& body,
           std::vector<std::pair<std::string, std::string>> headers = {}) {
    // Adding a path again replaces its page.
    m_pages[path] = Page{body, std::move(headers)};
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }

 private:
  struct Page {
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  httplib::Server m_server;
  std::map<std::string, Page> m_pages;
  int m_port = 0;
  std::thread m_thread;
};

class PageHostTest : public ::testing::Test {
 protected:
  PageHostTest()
      : m_temp({}, "[frontend]\nscript=script.txt\n[vexa]\nallowed_sites=127.0.0.1\n") {
    std::filesystem::copy_file(COM_TEST_LIBRARY_FILE, m_temp.Host(kLibrary));
    EXPECT_EQ(plat::CoInitialize(nullptr), plat::S_OK);
    EXPECT_EQ(plat::RegisterServerLibrary(kLibrary, plat::RegistrarAction::Register), plat::S_OK);
  }
  // Unused libraries are freed before COM is uninitialised.
  ~PageHostTest() override {
    plat::CoFreeUnusedLibraries();
    plat::CoUninitialize();
  }

  // Front-end script lines (ASCII).
  void Answer(const std::vector<std::string>& lines) {
    std::ofstream script(m_temp.root() + "/script.txt", std::ios::app);
    for (const std::string& line : lines) {
      script << line << "\n";
    }
  }

  // The 32 MiB cap is the one the HugeString case expects in its report.
  std::vector<PageVisit> Open(const std::string& url, std::int64_t time_limit_ms = 10000) {
    PageHostOptions options;
    options.limits.time_limit_ms = time_limit_ms;
    options.limits.memory_limit_bytes = 32u * 1024 * 1024;
    PageHost host(options, [this](const std::string& line) { m_report.push_back(line); });
    return host.Open(url);
  }
  // Every page opened this way is served at /page.html, the file name the fault cases' reports
  // match.
  std::vector<PageVisit> OpenPage(const std::string& body, std::int64_t time_limit_ms = 10000) {
    m_server.Add("/page.html", plat::GbkToUtf8(body));
    return Open(m_server.Url("/page.html"), time_limit_ms);
  }

  // The message boxes shown: "<text> -> <answer>", the text in GBK as the front-end saw it.
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    auto transcript = m_temp.machine().front_end().Transcript();
    EXPECT_TRUE(transcript.ok());
    for (const plat::FrontEndEvent& event : *transcript) {
      if (event.kind == "MessageBox") {
        boxes.push_back(event.text + " -> " + event.answer);
      }
    }
    return boxes;
  }

  std::string Report() const {
    std::string all;
    for (const std::string& line : m_report) {
      all += line + "\n";
    }
    return all;
  }

  // m_temp is declared before m_server, so the server is stopped before the temporary machine goes
  // away.
  plat::testing::TempMachine m_temp;
  PageServer m_server;
  std::vector<std::string> m_report;
};

// There is one answer per alert. The second box shows 3 because the script counts the name's
// characters, while the 4 in the greeting is the control's count.
TEST_F(PageHostTest, CallsControlThroughDispatchWithValuesBothWays) {
  Answer({"MessageBox IDOK", "MessageBox IDOK", "MessageBox IDOK", "MessageBox IDOK"});
  auto visits = OpenPage(R"(<html><head><title>Calls</title></head><body>
<script>
var c = new ActiveXObject("ComTest.Control");
alert(c.Add(2, 40) + " " + typeof c.Add(1, 1));
c.Text = "王小明";
alert(c.Text + " " + c.Text.length);
var n = c.Greet("小明", "");
alert(n + " " + PageHost.outValues[1]);
var counter = 41;
c.Bump(counter);
alert(counter + " " + PageHost.outValues[0] + " " + c.Guarded());
</script></body></html>)");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].script_errors, 0) << Report();
  EXPECT_EQ(visits[0].title, "Calls");
  // JScript passes values: the page's variable keeps 41; the control's 42 is in outValues.
  // The greeting's count is of GBK bytes, as the control sees its text.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"42 number -> IDOK", "王小明 3 -> IDOK",
                                               "4 你好, 小明 -> IDOK", "41 42 1 -> IDOK"}));
}

// What a page sees of a control object besides its calls: the same method object each read,
// members not enumerable, "in" and puts through the control's names, unknown names undefined to
// read and refused to write, Object.prototype's toString and valueOf.
TEST_F(PageHostTest, ControlObjectsAnswerLikeTheControl) {
  // Two answers, one for each of the two alerts.
  Answer({"MessageBox IDOK", "MessageBox IDOK"});
  auto visits = OpenPage(R"(<script>
var c = new ActiveXObject("ComTest.Control");
var keys = 0;
for (var k in c) { ++keys; }
c.Number = 7;
var refused = "";
try { c.Nothing = 1; } catch (e) { refused = "refused"; }
alert([c.Add === c.Add, typeof c.Add, keys, "Add" in c, "Nothing" in c, typeof c.Nothing,
       c.Number, refused, String(c), c.toString(), "" + c, c.valueOf() === c,
       c.Add.call(null, 1, 2)].join(" "));
var dropped = c.Add;
c = null;
alert(dropped(20, 22));
</script>)");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].script_errors, 0) << Report();
  // keys is 0 because no member is enumerable. The second box shows that a method read from the
  // control still calls it after the page has dropped the control's variable.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "true function 0 true false undefined 7 refused [object Object] [object Object] "
                         "[object Object] true 3 -> IDOK",
                         "42 -> IDOK"}));
}

// The browser finds a control's members without regard to case, so pages call "add" for "Add":
// in the script that made the control and in a later one, methods and properties alike.
TEST_F(PageHostTest, ControlMembersAreReadInAnyLetterCase) {
  // The second script reaches c as the global the first one made, and its mixed-case names still
  // find Add and Number.
  Answer({"MessageBox IDOK", "MessageBox IDOK"});
  auto visits = OpenPage(R"(<script>
var c = new ActiveXObject("ComTest.Control");
c.NUMBER = 5;
alert([c.add(1, 2), c.ADD === c.Add, c.number, typeof c.nothing, "add" in c].join(" "));
</script><script>
alert(c.aDd(2, 2) + " " + c.NuMbEr);
</script>)");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].script_errors, 0) << Report();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"3 true 5 undefined true -> IDOK",
                                               "4 5 -> IDOK"}));
}

// IDOK makes confirm true and IDCANCEL makes it false, which the third box shows as "true false".
TEST_F(PageHostTest, AlertAndConfirmAreTheFrontEndsMessageBoxes) {
  Answer({"MessageBox IDOK", "MessageBox IDCANCEL", "MessageBox IDOK"});
  OpenPage(R"(<script>
var first = confirm("继续吗?");
var second = confirm("second");
alert(first + " " + second);
</script>)");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"继续吗? -> IDOK", "second -> IDCANCEL",
                                               "true false -> IDOK"}));
}

// A page fragment that fails, and the part of the report it must produce.
struct FaultCase {
  const char* name;
  const char* page;
  const char* reported;  // a part of the report
};

class PageFaultTest : public PageHostTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PageFaultTest, ReportsTheErrorWithPageAndLineAndGoesOn) {
  Answer({"MessageBox IDOK"});
  auto visits = OpenPage(std::string("<html><body>\n<script>\n") + GetParam().page +
                             "\n</script>\n<script>alert('after');</script></body></html>",
                         1500);
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_GE(visits[0].script_errors, 1);
  EXPECT_NE(Report().find(GetParam().reported), std::string::npos) << Report();
  // The next script element still runs, unless the page was stopped by a limit.
  if (!visits[0].stopped && !visits[0].over_memory) {
    EXPECT_EQ(Boxes(), std::vector<std::string>{"after -> IDOK"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PageFaultTest,
    ::testing::Values(
        FaultCase{"SyntaxError", "var a = 1;\nvar = ;", "page.html line 4: SyntaxError"},
        FaultCase{"Thrown", "\n\nthrow new Error('boom');", "page.html line 5: Error: boom"},
        FaultCase{"UnknownClass", "new ActiveXObject('No.Such.Class');",
                  "Automation server can't create object: class \"No.Such.Class\" is not registered"},
        FaultCase{"UnsafeClass",
                  "new ActiveXObject('{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F12}');",
                  "is not marked safe for scripting"},
        FaultCase{"ControlThrows", "new ActiveXObject('ComTest.Control').Fail();",
                  "ITestControl.Fail: the test control fails (0x80020009)"},
        FaultCase{"UnknownMember", "new ActiveXObject('ComTest.Control').Nothing = 1;",
                  "Object doesn't support this property or method"},
        FaultCase{"WrongArgumentType", "new ActiveXObject('ComTest.Control').Add('x', 1);",
                  "Type mismatch"},
        FaultCase{"PlainObjectArgument", "new ActiveXObject('ComTest.Control').Bump({});",
                  "TypeError: a control takes only"},
        FaultCase{"DeepRecursion", "function f(n) { return f(n + 1) + 1; } f(0);",
                  "RangeError"},
        FaultCase{"HugeString", "var s = 'x'; for (;;) { s = s + s; }",
                  "went over its memory cap of 32 MiB"},
        FaultCase{"EndlessLoop", "for (;;) {}", "ran past its time limit of 1500 ms"},
        FaultCase{"EndlessLoopThatCatches", "for (;;) { try { for (;;) {} } catch (e) {} }",
                  "ran past its time limit"},
        FaultCase{"EndlessTimers", "function again() { setTimeout(again, 10); } again();",
                  "ran past its time limit"}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) { return param_info.param.name; });

TEST_F(PageHostTest, PageFromAnotherSiteIsRefusedByTheControl) {
  m_server.Add("/page.html", "<script>new ActiveXObject('ComTest.Control').Guarded();</script>");
  // localhost is not in the allowed sites, 127.0.0.1 is.
  std::string url = m_server.Url("/page.html");
  url.replace(url.find("127.0.0.1"), 9, "localhost");
  auto visits = Open(url);
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_NE(Report().find("ITestControl.Guarded: Permission denied (0x80070005)"),
            std::string::npos)
      << Report();
}

// Unclosed tags and stray angle brackets must not hide either script, and the second script has no
// closing tag at all.
TEST_F(PageHostTest, MalformedHtmlStillRunsItsScripts) {
  Answer({"MessageBox IDOK", "MessageBox IDOK"});
  OpenPage("<html><body><div><p><b>unclosed <table><tr><td>cell<script>alert('one')</script>"
           "</i></span><<>><script>alert('two')");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"one -> IDOK", "two -> IDOK"}));
}

// Three answers are given, though the pages show two boxes. The first page loads lib.js relative
// to itself, reaches the object as the global ctl, sets a cookie, and 20 ms later navigates
// through location.href. The second page is served with its own Set-Cookie.
TEST_F(PageHostTest, ObjectElementsCookiesTimersAndNavigation) {
  Answer({"MessageBox IDOK", "MessageBox IDOK", "MessageBox IDOK"});
  m_server.Add("/first.html", R"(<html><body>
<object id="ctl" classid="clsid:3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11"></object>
<script src="lib.js"></script>
<script>
document.cookie = "step=one; path=/";
alert(ctl.Add(1, 2) + " " + (document.getElementById("ctl") === ctl) + " " + helper());
setTimeout(function () { location.href = "second.html?from=" + location.pathname; }, 20);
</script></body></html>)");
  m_server.Add("/lib.js", "function helper() { return 'lib'; }");
  m_server.Add("/second.html", R"(<html><head><title>Second</title></head><body>Welcome
<script>
alert(document.cookie + " " + location.search);
document.write("written");
</script></body></html>)",
               {{"Set-Cookie", "served=yes; path=/"}});
  auto visits = Open(m_server.Url("/first.html"));
  // There are two visits because the timer's navigation made Open load the second page.
  ASSERT_EQ(visits.size(), 2u) << Report();
  EXPECT_EQ(visits[0].script_errors + visits[1].script_errors, 0) << Report();
  EXPECT_EQ(visits[1].url, m_server.Url("/second.html?from=/first.html"));
  EXPECT_EQ(visits[1].title, "Second");
  EXPECT_EQ(visits[1].text, "Welcome written");
  // The cookie the script set comes before the one the server set, and location.search keeps its
  // "?".
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"3 true lib -> IDOK",
                                               "step=one; served=yes ?from=/first.html -> IDOK"}));
}

// m_temp.Host gives the host file behind the machine path C:\pages\local.html, which the file URL
// names as /C:/pages/local.html. A page from a drive gets status 200 and still sees ActiveXObject.
TEST_F(PageHostTest, FilePagesLoadFromTheMachinesDrives) {
  Answer({"MessageBox IDOK"});
  const std::string host = m_temp.Host("C:\\pages\\local.html");
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host) << "<script>alert(location.protocol + ' ' + typeof ActiveXObject)</script>";
  auto visits = Open("file:///C:/pages/local.html");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].status_code, 200) << Report();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"file: function -> IDOK"});
}

// An <object> as the browser hosts it: the element's size and its <param> values reach the control
// through its property bag (names without regard to case, unknown ones left unread), then it is
// activated in place on the page's window below the one before and drawn; a control made by
// script is neither initialised nor activated.
TEST_F(PageHostTest, ObjectsGetTheirParamsAndSizeAndAreActivatedInPlace) {
  Answer({"MessageBox IDOK", "MessageBox IDOK", "MessageBox IDOK"});
  // height=" 40px ", with spaces and a unit, is still read as 40 pixels, as the expected extent
  // shows.
  auto visits = OpenPage(std::string(R"(<html><body>
<object id="first" classid=")") + kTestClassId + R"(" width="300" height=" 40px ">
  <param name="Text" value="王小明"><param name="number" value="42">
  <param name="Unknown" value="ignored"><param name="_cx" value="1"></object>
<object id="second" classid=")" + kTestClassId + R"("><param name="_CX" value="2540"></object>
<script>
alert(first.Embedding() + " " + first.Text + " " + first.Number);
alert(second.Embedding() + " " + second.Text + " " + second.Number);
alert(new ActiveXObject("ComTest.Control").Embedding());
</script></body></html>)");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].script_errors, 0) << Report();
  // 300 x 40 pixels at 96 per inch in HIMETRIC; the element's width wins over a "_cx" param.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "extent=7938x1058 active=0,0,300,40 loaded 王小明 42 -> IDOK",
                         "extent=2540x5080 active=0,40,96,232 loaded  0 -> IDOK",
                         "extent=5080x5080 inactive uninitialised -> IDOK"}));
  // 300 pixels are 300 / 96 * 2540 = 7937.5 HIMETRIC, shown as 7938, and 40 pixels give 1058. The
  // second control's 2540x5080 is 96x192 pixels, and it sits below the first control's 40 pixels,
  // so it spans 40 to 232.
  ASSERT_EQ(visits[0].objects.size(), 2u);
  EXPECT_EQ(visits[0].objects[0].id, "first");
  EXPECT_TRUE(visits[0].objects[0].active);
  EXPECT_EQ(visits[0].objects[0].shows, "ATL 3.0 : TestControl");
  EXPECT_EQ(visits[0].objects[1].position.top, 40);
  EXPECT_EQ(visits[0].objects[1].position.bottom, 232);
}

// The identity control on a portal page, as the portal embeds it: the size reaches it through its
// property map (its extent only; the page's other params are not its), it is activated in place
// and draws its caption, and the page calls it.
TEST_F(PageHostTest, IdentityControlIsHostedAsAnObject) {
  // The identity control's DLL is copied and registered like the test control, and it is
  // unregistered at the end of the test.
  constexpr char kVexa[] = "C:\\WINDOWS\\system32\\VEXA.dll";
  std::filesystem::copy_file(VEXA_LIBRARY_FILE, m_temp.Host(kVexa));
  ASSERT_EQ(plat::RegisterServerLibrary(kVexa, plat::RegistrarAction::Register), plat::S_OK);
  Answer({"MessageBox IDOK"});
  auto visits = OpenPage(R"(<html><body>
<object id="admin" classid="clsid:A1B311EC-0F6B-48EC-816D-105088A17D9B" width="120" height="30">
  <param name="UserName" value="王小明"><param name="_cy" value="99"></object>
<script>admin.Test(); alert(typeof admin.GetUserID);</script></body></html>)");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].script_errors, 0) << Report();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"function -> IDOK"});
  ASSERT_EQ(visits[0].objects.size(), 1u);
  EXPECT_TRUE(visits[0].objects[0].active);
  // The element's 120x30 sets the size; the "_cy" param does not move the bottom from 30.
  EXPECT_EQ(visits[0].objects[0].position.right, 120);
  EXPECT_EQ(visits[0].objects[0].position.bottom, 30);
  EXPECT_EQ(visits[0].objects[0].shows, "VEXA");
  (void)plat::RegisterServerLibrary(kVexa, plat::RegistrarAction::Unregister);
}

struct ObjectCase {
  const char* name;
  std::string element;   // the <object> element, its id "o"
  const char* shown;     // what the page's alert shows
  const char* reported;  // a part of the report, "" when nothing is reported
  // When false, the test removes the control's initializing category before the page is opened.
  bool safe_for_initializing = true;
};

class PageObjectTest : public PageHostTest, public ::testing::WithParamInterface<ObjectCase> {};

TEST_P(PageObjectTest, BadObjectsAreRefusedOrLeftAtTheirDefaultsAndThePageGoesOn) {
  Answer({"MessageBox IDOK"});
  // Deletes one implemented-category key of the test class, so that the control lacks the marking
  // the case's expected report names.
  if (!GetParam().safe_for_initializing) {
    ASSERT_EQ(plat::RegDeleteKeyA(plat::HKEY_CLASSES_ROOT,
                                  "CLSID\\{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11}\\Implemented "
                                  "Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"),
              0);
  }
  auto visits = OpenPage("<html><body>\n" + GetParam().element + R"(
<script>
alert(typeof o === "undefined" ? "none" : o.Embedding() + " " + o.Number + " " + o.Text.length);
</script></body></html>)");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(GetParam().shown) + " -> IDOK"})
      << Report();
  // An empty expected report means the page must count no errors at all.
  if (*GetParam().reported == '\0') {
    EXPECT_EQ(visits[0].script_errors, 0) << Report();
  } else {
    EXPECT_NE(Report().find("page.html line 2: <object id=\"o\">: "), std::string::npos);
    EXPECT_NE(Report().find(GetParam().reported), std::string::npos) << Report();
  }
}

// Wraps the attributes and <param> children in an <object> with id "o" and the test class.
std::string TestObject(const std::string& attributes, const std::string& params) {
  return std::string("<object id=\"o\" classid=\"") + kTestClassId + "\"" + attributes + ">" +
         params + "</object>";
}

// The default 5080x5080 HIMETRIC is 192x192 pixels at 96 per inch, as the active rectangles show.
// A refused control or an unknown class is never registered, so the page sees no global o and
// alerts "none". An object without a classid is not even reported.
INSTANTIATE_TEST_SUITE_P(
    Objects, PageObjectTest,
    ::testing::Values(
        ObjectCase{"WithoutClassid", "<object id=\"o\"><param name=\"Text\" value=\"x\"></object>",
                   "none", ""},
        ObjectCase{"UnknownClass", "<object id=\"o\" classid=\"clsid:not-a-class\"></object>",
                   "none", "class \"{not-a-class}\" is not registered"},
        ObjectCase{"UnknownParamsOnly",
                   TestObject("", "<param name=\"Colour\" value=\"red\"><param value=\"x\">"
                                  "<param name=\"\">"),
                   "extent=5080x5080 active=0,0,192,192 loaded 0 0", ""},
        // Sizes that are no usable number of pixels leave the control's own extent; values that
        // do not fit their property leave its default.
        ObjectCase{"HugeValues",
                   TestObject(" width=\"99999999999\" height=\"-5\"",
                              "<param name=\"Number\" value=\"99999999999\">"
                              "<param name=\"_cy\" value=\"4000000000\">"
                              "<param name=\"Text\" value=\"" + std::string(100000, 'x') + "\">"),
                   "extent=5080x5080 active=0,0,192,192 loaded 0 100000", ""},
        ObjectCase{"UnconvertibleAndNegativeExtent",
                   TestObject(" width=\"50%\"", "<param name=\"_cx\" value=\"-100\">"
                                                 "<param name=\"_cy\" value=\"wide\">"
                                                 "<param name=\"Number\" value=\"seven\">"),
                   "extent=5080x5080 active=0,0,192,192 loaded 0 0", ""},
        ObjectCase{"RefusedParam", TestObject("", "<param name=\"Number\" value=\"-1\">"), "none",
                   "the control refused its parameters (0x80070057)"},
        ObjectCase{"NotSafeForInitializing", TestObject("", ""), "none",
                   "is not marked safe for initializing", false}),
    [](const ::testing::TestParamInfo<ObjectCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace pagehost
