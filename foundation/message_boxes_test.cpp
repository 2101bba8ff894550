#include "foundation/message_boxes.h"

#include <gtest/gtest.h>

#include "platform/base/win_types.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

// The overwrite question of certificate import, as the user sees it.
const char kQuestion[] = "你已有证书，需要覆盖吗？";
const char kCaption[] = "提示";

// A machine whose scripted front-end answers from script_lines.
class MessageBoxesTest : public ::testing::Test {
 protected:
  MessageBoxesTest() : m_temp({}, "[frontend]\nscript=script.txt\n") {}

  void Script(const std::string& lines) {
    ASSERT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.root() + "/script.txt",
                                          lines.data(), lines.size())
                    .ok());
  }

  std::vector<plat::FrontEndEvent> Transcript() {
    auto events = m_temp.machine().front_end().Transcript();
    EXPECT_TRUE(events.ok()) << events.status().ToString();
    return events.ok() ? *events : std::vector<plat::FrontEndEvent>();
  }

  TempMachine m_temp;
};

TEST_F(MessageBoxesTest, AnswersComeFromTheFrontEndAndAreRecorded) {
  // IDYES is accepted only by a box that has a Yes button, so the answers also check the buttons.
  Script("MessageBox IDYES\nMessageBox IDNO\nMessageBox IDOK\n");
  EXPECT_EQ(MessageBoxYesNo(kQuestion, kCaption), plat::IDYES);
  EXPECT_EQ(MessageBoxYesNo(plat::CString("again?"), plat::CString("VEXA")), plat::IDNO);
  EXPECT_EQ(MessageBoxOk(plat::CString("done"), plat::CString("VEXA")), plat::IDOK);
  auto events = Transcript();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].caption, kCaption);
  EXPECT_EQ(events[0].text, kQuestion);
  EXPECT_EQ(events[0].answer, "IDYES");
  EXPECT_EQ(events[1].answer, "IDNO");
  EXPECT_EQ(events[2].text, "done");
  EXPECT_EQ(events[2].answer, "IDOK");
}

TEST_F(MessageBoxesTest, AnUnansweredQuestionCountsAsThePreselectedNo) {
  Script("MessageBox IDOK\n");  // the wrong kind of answer for a Yes/No box
  EXPECT_EQ(MessageBoxYesNo(kQuestion, kCaption), plat::IDNO);
  EXPECT_EQ(MessageBoxYesNo(kQuestion, kCaption), plat::IDNO) << "no answer left";
  EXPECT_EQ(MessageBoxOk("no answer left", kCaption), 0);
}

// A front-end that records how the box was asked.
class RecordingFrontEnd : public plat::FrontEnd {
 public:
  plat::Result<int> ShowMessageBox(const plat::MessageBoxRequest& request) override {
    m_requests.push_back(request);
    return request.buttons == plat::MessageBoxButtons::Ok ? plat::IDOK : plat::IDYES;
  }
  plat::Result<std::vector<plat::FrontEndEvent>> Transcript() override {
    return std::vector<plat::FrontEndEvent>();
  }
  std::vector<plat::MessageBoxRequest> m_requests;
};

TEST(MessageBoxesShapeTest, YesNoAsksWithAQuestionIconAndNoPreselected) {
  RecordingFrontEnd front_end;
  plat::MachineServices services;
  services.front_end = &front_end;
  TempMachine temp(services);
  MessageBoxYesNo(kQuestion, kCaption);
  MessageBoxOk(kQuestion, kCaption);
  ASSERT_EQ(front_end.m_requests.size(), 2u);
  const plat::MessageBoxRequest& yes_no = front_end.m_requests[0];
  EXPECT_EQ(yes_no.buttons, plat::MessageBoxButtons::YesNo);
  EXPECT_EQ(yes_no.icon, plat::MessageBoxIcon::Question);
  EXPECT_EQ(yes_no.default_button, 1) << "the second button, No";
  const plat::MessageBoxRequest& ok = front_end.m_requests[1];
  EXPECT_EQ(ok.buttons, plat::MessageBoxButtons::Ok);
  EXPECT_EQ(ok.icon, plat::MessageBoxIcon::None);
  EXPECT_EQ(ok.default_button, 0);
}

}  // namespace
}  // namespace vexa
