// A picker test: a temporary machine whose person is a FakeFrontEnd, and a directory server on
// 127.0.0.1 answering the second-generation functions over the generated organisation (or over
// whatever a test's own handler answers).
#pragma once

#include <functional>
#include <string>

#include "addressbook/second/picker_inputs.h"
#include "addressbook/second/server_settings.h"
#include "addressbook/second/testing/tiv_directory.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/raw_http_server.h"

namespace tivaddress {
namespace testing {

class PickerTest : public plat::testing::FakeFrontEndTest {
 protected:
  using Handler = std::function<TivAnswer(const std::string& target)>;

  PickerTest()
      : m_organisation(GeneratedOrganisation(3)),
        m_server([this](const plat::testing::RecordedRequest& request) {
          std::string target = request.request_line.substr(4);
          target = target.substr(0, target.rfind(' '));
          TivAnswer answer = m_handler ? m_handler(target)
                                       : AnswerTivRequest(m_organisation, TivLogin(), target);
          return plat::testing::CannedReply{plat::testing::HttpResponse(answer.status, answer.body),
                                            plat::testing::Ending::KeepAlive};
        }) {
    m_inputs.settings = ServerSettingsFromPage(
        "http://127.0.0.1:" + std::to_string(m_server.port()) + "/dir/page.aspx", "U1*S1|V1");
  }

  // What the person saw and did, for failure messages.
  std::string Events() const {
    std::string text;
    for (const auto& event : m_front_end.events) {
      text += event.kind + " | " + event.caption + " | " + event.text + " | " + event.answer + "\n";
    }
    return text;
  }

  // The request targets the server saw, without the login values.
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const auto& request : m_server.Requests()) {
      std::string line = request.request_line;
      std::size_t login = line.find("&OA.SNID=");
      targets.push_back(line.substr(4, login - 4));
    }
    return targets;
  }

  TivUnit m_organisation;
  Handler m_handler;
  plat::testing::RawHttpServer m_server;
  PickerInputs m_inputs;
  std::string m_result = "untouched";
};

}  // namespace testing
}  // namespace tivaddress
