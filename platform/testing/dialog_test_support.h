// Test support for the dialog tests: a front-end that answers from lists the test fills (actions,
// message-box answers, file choices) and keeps every request and event in memory, so the tests
// do not depend on the scripted front-end and its files.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/win_error.h"
#include "platform/testing/temp_machine.h"
#include "platform/machine/front_end.h"

namespace plat {
namespace testing {

// "Type 1001 some text" -> {"Type", "1001", "some text"}; "Close" has no target.
inline UserAction ParseAction(const std::string& line) {
  UserAction action;
  std::size_t space = line.find(' ');
  action.verb = line.substr(0, space);
  if (space == std::string::npos) {
    return action;
  }
  std::size_t second = line.find(' ', space + 1);
  action.target = line.substr(space + 1, second == std::string::npos ? std::string::npos
                                                                      : second - space - 1);
  if (second != std::string::npos) {
    action.text = line.substr(second + 1);
  }
  return action;
}

class FakeFrontEnd : public FrontEnd {
 public:
  Result<int> ShowMessageBox(const MessageBoxRequest& request) override {
    boxes.push_back(request);
    if (box_answers.empty()) {
      events.push_back({"MessageBox", request.caption, request.text, "unanswered",
                        MessageBoxStyleName(request)});
      return Status::Error(kErrorNotSupported, "no answer for message box \"" + request.text +
                                                   "\"");
    }
    int answer = box_answers.front();
    box_answers.pop_front();
    events.push_back({"MessageBox", request.caption, request.text, MessageBoxResultName(answer),
                      MessageBoxStyleName(request)});
    return answer;
  }

  Status OpenDialog(const DialogView& dialog) override {
    opened.push_back(dialog);
    events.push_back({dialog.kind, dialog.caption, std::to_string(dialog.template_id), ""});
    if (!expected_dialogs.empty()) {
      std::string expected = expected_dialogs.front();
      expected_dialogs.pop_front();
      std::string shown = dialog.kind == "Wizard" ? dialog.caption
                                                  : std::to_string(dialog.template_id);
      if (expected != shown) {
        return Status::Error(kErrorNotSupported,
                             "the script expects dialog " + expected + ", not " + shown);
      }
    }
    return Status::Ok();
  }

  Result<UserAction> NextAction(const DialogView& dialog) override {
    asked.push_back(dialog);
    if (actions.empty()) {
      return Status::Error(kErrorNotSupported, "script exhausted in \"" + dialog.caption + "\"");
    }
    UserAction action = actions.front();
    actions.pop_front();
    return action;
  }

  Result<std::string> ChooseFile(const FileChoiceRequest& request) override {
    file_requests.push_back(request);
    if (files.empty()) {
      return Status::Error(kErrorNotSupported, "no answer for \"" + request.title + "\"");
    }
    std::string file = files.front();
    files.pop_front();
    events.push_back({request.kind == "Folder" ? "Folder" : "File", request.title, file, ""});
    return file;
  }

  Status Record(const FrontEndEvent& event) override {
    events.push_back(event);
    return Status::Ok();
  }

  Result<std::vector<FrontEndEvent>> Transcript() override { return events; }

  // Forgets every answer and everything seen (one object serves the rows of a table).
  void Reset() {
    actions.clear();
    box_answers.clear();
    files.clear();
    expected_dialogs.clear();
    opened.clear();
    asked.clear();
    boxes.clear();
    file_requests.clear();
    events.clear();
  }

  void Script(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      actions.push_back(ParseAction(line));
    }
  }

  // The texts of the events of a kind, in order.
  std::vector<std::string> Texts(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const FrontEndEvent& event : events) {
      if (event.kind == kind) {
        texts.push_back(event.text);
      }
    }
    return texts;
  }
  std::vector<std::string> Answers(const std::string& kind) const {
    std::vector<std::string> answers;
    for (const FrontEndEvent& event : events) {
      if (event.kind == kind) {
        answers.push_back(event.answer);
      }
    }
    return answers;
  }

  std::deque<UserAction> actions;
  std::deque<int> box_answers;
  std::deque<std::string> files;
  // Template ids (dialogs) or captions (wizards) the person expects to see, in order; empty: any.
  std::deque<std::string> expected_dialogs;

  std::vector<DialogView> opened;
  std::vector<DialogView> asked;
  std::vector<MessageBoxRequest> boxes;
  std::vector<FileChoiceRequest> file_requests;
  std::vector<FrontEndEvent> events;
};

// A temporary machine whose front-end is a FakeFrontEnd.
class FakeFrontEndTest : public ::testing::Test {
 protected:
  FakeFrontEndTest() : m_temp(Services()) {}

  MachineServices Services() {
    MachineServices services;
    services.front_end = &m_front_end;
    return services;
  }

  FakeFrontEnd m_front_end;
  TempMachine m_temp;
};

}  // namespace testing
}  // namespace plat
