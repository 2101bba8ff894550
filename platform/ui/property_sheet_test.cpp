// A three-page wizard driven by a fake front-end: the order of the page notifications, the
// buttons SetWizardButtons leaves pressable (also when posted), Cancel on every page, skipping
// and jumping pages, and the sheet's painting.
#include "platform/ui/property_sheet.h"

#include <algorithm>
#include <deque>

#include <gtest/gtest.h>

#include "platform/testing/dialog_test_support.h"

namespace plat {
namespace {

using testing::FakeFrontEndTest;

constexpr int kPage1 = 301;
constexpr int kPage2 = 302;
constexpr int kPage3 = 303;
const char kCaption[] = "证书输入向导";

// Each page has one edit, id = template id * 10 + 1.
ResourceModule MakeModule() {
  ResourceModule module("property_sheet_test");
  for (int id : {kPage1, kPage2, kPage3}) {
    DialogTemplate t;
    t.id = id;
    t.caption = "页" + std::to_string(id);
    t.cx = 200 + (id - kPage1) * 20;  // the widest page sets the sheet's width
    t.cy = 100;
    t.controls = {{id * 10 + 1, ControlKind::Edit, "", 0, 0, 80, 12, WS_TABSTOP}};
    module.AddDialog(t);
  }
  return module;
}

class WizardPage : public PropertyPage {
 public:
  WizardPage(const ResourceModule& module, int id, std::vector<std::string>* log)
      : PropertyPage(module, id), m_log(log) {}

  std::deque<LRESULT> next_answers;  // OnWizardNext; 0 when empty
  BOOL set_active = kTrue;
  BOOL kill_active = kTrue;
  BOOL query_cancel = kTrue;
  bool post_finish_only = false;
  int inits = 0;
  std::string m_text;

  BOOL OnSetActive() override {
    Log("set");
    if (post_finish_only) {
      EXPECT_TRUE(PostMessageA(sheet()->hwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_FINISH));
    }
    PropertyPage::OnSetActive();
    return set_active;
  }
  BOOL OnKillActive() override {
    Log("kill");
    return PropertyPage::OnKillActive() && kill_active;
  }
  LRESULT OnWizardNext() override {
    Log("next");
    if (next_answers.empty()) {
      return 0;
    }
    LRESULT answer = next_answers.front();
    next_answers.pop_front();
    return answer;
  }
  LRESULT OnWizardBack() override {
    Log("back");
    return 0;
  }
  BOOL OnWizardFinish() override {
    Log("finish");
    return kTrue;
  }
  BOOL OnQueryCancel() override {
    Log("cancel");
    return query_cancel;
  }

 protected:
  BOOL OnInitDialog() override {
    ++inits;
    Log("init");
    return PropertyPage::OnInitDialog();
  }
  void DoDataExchange(DataExchange& dx) override { DDX_Text(dx, id() * 10 + 1, m_text); }

 private:
  void Log(const std::string& what) { m_log->push_back(std::to_string(id()) + " " + what); }
  std::vector<std::string>* m_log;
};

class CountingSheet : public PropertySheet {
 public:
  using PropertySheet::PropertySheet;
  int paints = 0;

 protected:
  void OnPaint(HDC dc) override {
    ++paints;
    PropertySheet::OnPaint(dc);
  }
};

class PropertySheetTest : public FakeFrontEndTest {
 protected:
  PropertySheetTest() {
    m_page3.post_finish_only = true;
    for (WizardPage* page : {&m_page1, &m_page2, &m_page3}) {
      page->set_page_flags(page->page_flags() & ~PSP_HASHELP);
      m_sheet.AddPage(page);
    }
    m_sheet.SetWizardMode();
  }

  INT_PTR Run(const std::vector<std::string>& script) {
    m_front_end.Script(script);
    return m_sheet.DoModal();
  }
  std::vector<std::string> Notes() const { return m_front_end.Texts("Note"); }

  ResourceModule m_module = MakeModule();
  std::vector<std::string> m_log;
  WizardPage m_page1{m_module, kPage1, &m_log};
  WizardPage m_page2{m_module, kPage2, &m_log};
  WizardPage m_page3{m_module, kPage3, &m_log};
  CountingSheet m_sheet{kCaption};
};

TEST_F(PropertySheetTest, NextBackStayAndFinishReachThePagesInWindowsOrder) {
  m_page2.next_answers = {-1};
  EXPECT_EQ(Run({"Type 3011 张三", "Click Next", "Click Back", "Click Next", "Click Next",
                 "Click Next", "Click Finish"}),
            ID_WIZFINISH);
  EXPECT_EQ(m_log, (std::vector<std::string>{
                       "301 init", "301 set",                          // shown first
                       "301 next", "301 kill", "302 init", "302 set",  // Next
                       "302 back", "302 kill", "301 set",              // Back
                       "301 next", "301 kill", "302 set",              // Next, page 2 made once
                       "302 next",                                     // -1: stays
                       "302 next", "302 kill", "303 init", "303 set",  // Next
                       "303 finish"}));
  EXPECT_EQ(m_page1.m_text, "张三") << "leaving the page saved its data";
  EXPECT_EQ(m_page1.inits + m_page2.inits + m_page3.inits, 3);
  EXPECT_TRUE(Notes().empty());
  ASSERT_EQ(m_front_end.opened.size(), 1u);
  EXPECT_EQ(m_front_end.opened[0].kind, "Wizard");
  EXPECT_EQ(m_front_end.opened[0].caption, kCaption);
  ASSERT_FALSE(m_front_end.events.empty());
  EXPECT_EQ(m_front_end.events.back().kind, "DialogEnd");
  EXPECT_EQ(m_front_end.events.back().caption, kCaption);
  EXPECT_EQ(m_front_end.events.back().answer, "ID_WIZFINISH");
  // Painted after each of the five page changes, in the button face colour.
  EXPECT_EQ(m_sheet.paints, 5);
  ASSERT_NE(m_sheet.surface(), nullptr);
  EXPECT_EQ(m_sheet.surface()->width(), 240 * 6 / 4);
  EXPECT_EQ(m_sheet.surface()->Pixel(5, 5), GetSysColor(COLOR_BTNFACE));
  EXPECT_FALSE(m_page1.created()) << "the pages' windows end with the sheet";
}

TEST_F(PropertySheetTest, FinishOnlyPostedByThePageRefusesBackAndNext) {
  struct Case {
    const char* button;
    const char* why;
  } cases[] = {{"Back", "Back button is disabled"}, {"Next", "Finish instead of Next"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    m_front_end.Reset();
    m_log.clear();
    EXPECT_EQ(Run({"Click Next", "Click Next", std::string("Click ") + c.button}), IDCANCEL);
    EXPECT_EQ(m_sheet.wizard_buttons(), PSWIZB_FINISH);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_NE(Notes()[0].find(c.why), std::string::npos) << Notes()[0];
    EXPECT_EQ(m_log.back(), "303 set") << "a refused press reaches no page";
  }
}

TEST_F(PropertySheetTest, CancelOnEveryPage) {
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    m_front_end.Reset();
    m_log.clear();
    std::vector<std::string> script(page, "Click Next");
    script.push_back("Click Cancel");
    EXPECT_EQ(Run(script), IDCANCEL);
    EXPECT_EQ(m_log.back(), std::to_string(kPage1 + page) + " cancel");
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(m_front_end.events.back().answer, "IDCANCEL");
  }
}

TEST_F(PropertySheetTest, RefusedCancelKeepsTheWizard) {
  m_page1.query_cancel = kFalse;
  EXPECT_EQ(Run({"Click Cancel", "Close", "Key 3011 Escape", "Click Next", "Click Next",
                 "Click Finish"}),
            ID_WIZFINISH);
  EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "301 cancel"), 3);
}

TEST_F(PropertySheetTest, FirstPageHasNoBack) {
  EXPECT_EQ(Run({"Click Back"}), IDCANCEL);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_NE(Notes()[0].find("Back button is disabled"), std::string::npos);
}

TEST_F(PropertySheetTest, KeysPressTheSheetButtons) {
  // Enter is Next, and Finish where it is shown; Escape is Cancel.
  EXPECT_EQ(Run({"Key 3011 Enter", "Key 3021 Enter", "Key 3031 Enter"}), ID_WIZFINISH);
  EXPECT_EQ(m_log.back(), "303 finish");
  m_log.clear();
  EXPECT_EQ(Run({"Key 3011 Escape"}), IDCANCEL);
  EXPECT_EQ(m_log.back(), "301 cancel");
}

TEST_F(PropertySheetTest, KillActiveRefusalKeepsThePage) {
  m_page1.kill_active = kFalse;
  EXPECT_EQ(Run({"Click Next", "Click Cancel"}), IDCANCEL);
  EXPECT_EQ(m_log, (std::vector<std::string>{"301 init", "301 set", "301 next", "301 kill",
                                             "301 cancel"}));
  EXPECT_EQ(m_page2.inits, 0);
}

TEST_F(PropertySheetTest, JumpsAndPagesThatRefuseToBeShown) {
  // Page 1 jumps straight to page 3; page 2 refuses to be shown, so Back from page 3 and Next
  // from page 1 both skip it in their own direction.
  m_page1.next_answers = {kPage3, 0};
  m_page2.set_active = kFalse;
  m_page3.post_finish_only = false;
  EXPECT_EQ(Run({"Click Next", "Click Back", "Click Next", "Click Cancel"}), IDCANCEL);
  EXPECT_EQ(m_log, (std::vector<std::string>{
                       "301 init", "301 set",
                       "301 next", "301 kill", "303 init", "303 set",             // jump
                       "303 back", "303 kill", "302 init", "302 set", "301 set",  // skip 2
                       "301 next", "301 kill", "302 set", "303 set",              // skip 2
                       "303 cancel"}));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(PropertySheetTest, UnexpectedWizardAndExhaustedScript) {
  m_front_end.expected_dialogs = {"证书导出向导"};
  EXPECT_EQ(Run({"Click Next"}), IDCANCEL);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_TRUE(m_front_end.asked.empty());

  m_front_end.Reset();
  EXPECT_EQ(Run({"Click Next"}), IDCANCEL);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_NE(Notes()[0].find("script exhausted"), std::string::npos);
  EXPECT_EQ(m_page2.inits, 1);
}

}  // namespace
}  // namespace plat
