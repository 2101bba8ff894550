// The search result dialog run by the machine's scripted front-end.
#include "addressbook/pickers/search_result_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/text/gbk.h"

#include "platform/testing/temp_machine.h"

namespace addressbook {
namespace {

class SearchResultDialogTest : public ::testing::Test {
 protected:
  SearchResultDialogTest()
      : m_machine({}, "[frontend]\nscript=script.txt\n"), m_resources("VEXAAddress") {
    m_resources.AddDialog(SearchResultTemplate("系统找到与之匹配的名称[当前最多只显示200个]"));
  }

  // Runs the dialog over five rows with the script; the chosen index.
  int Run(const std::string& script, int* result) {
    // Scripts are UTF-8; this file's literals are GBK.
    std::ofstream(m_machine.root() + "/script.txt") << plat::GbkToUtf8(script);
    std::vector<SearchRow> rows;
    for (int i = 0; i < 5; ++i) {
      rows.push_back({"张三" + std::to_string(i), "总行/办公室"});
    }
    CSearchResultDlg dialog(m_resources, rows, nullptr);
    *result = static_cast<int>(dialog.DoModal());
    return dialog.m_nSelected;
  }

  plat::testing::TempMachine m_machine;
  plat::ResourceModule m_resources;
};

TEST_F(SearchResultDialogTest, OkDoubleClickAndCancel) {
  const struct {
    const char* script;
    int result;
    int selected;
  } cases[] = {
      {"Dialog 201 地址本搜索结果\nClick 1\n", plat::IDOK, 0},
      {"Dialog 201\nPick 1098 张三3\nClick 1\n", plat::IDOK, 3},
      {"Dialog 201\nDoubleClick 1098 张三2\n", plat::IDOK, 2},
      {"Dialog 201\nPick 1098 张三4\nClick 2\n", plat::IDCANCEL, -1},
  };
  for (const auto& c : cases) {
    std::remove((m_machine.root() + "/run/frontend.pos").c_str());
    int result = 0;
    EXPECT_EQ(c.selected, Run(c.script, &result)) << c.script;
    EXPECT_EQ(c.result, result) << c.script;
  }
}

}  // namespace
}  // namespace addressbook
