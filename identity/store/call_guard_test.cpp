// The boundary guard: each kind of exception to its code and text, a body's own code untouched,
// and a boundary whose report itself fails throwing nothing out.
#include "identity/store/call_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace vexa {
namespace {

struct GuardCase {
  const char* what;
  std::function<int()> body;
  int code;
  std::string message;  // "untouched" when the body returned
};

TEST(CallGuardTest, MapsEachExceptionToItsCodeAndText) {
  const GuardCase cases[] = {
      {"returns", [] { return 7; }, 7, "untouched"},
      {"CAppIOException", []() -> int { throw CAppIOException("read failed"); },
       kResultIoException, "read failed"},
      {"CAppException", []() -> int { throw CAppException("bad cert"); }, kResultAppException,
       "bad cert"},
      {"std::bad_alloc", []() -> int { throw std::bad_alloc(); }, kResultUnexpectedException,
       kUnexpectedExceptionMessage},
      {"an int", []() -> int { throw 7; }, kResultUnexpectedException,
       kUnexpectedExceptionMessage},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message = "untouched";
    EXPECT_EQ(GuardCall(c.body, &message), c.code);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(GuardCall(c.body, nullptr), c.code) << "no text wanted";
  }
}

TEST(CallGuardTest, BoundaryReportsAfterTheHandlerAndSurvivesAFailingReport) {
  int reported_code = 0;
  std::string reported_text;
  GuardBoundary([] { throw CAppException("no key"); },
                [&](int code, const std::string& text) {
                  reported_code = code;
                  reported_text = text;
                });
  EXPECT_EQ(reported_code, kResultAppException);
  EXPECT_EQ(reported_text, "no key");

  bool reported = false;
  GuardBoundary([] {}, [&](int, const std::string&) { reported = true; });
  EXPECT_FALSE(reported) << "work that returns reports nothing";

  // The report runs out of memory half-way: what it wrote first stays, nothing escapes.
  reported_code = 0;
  GuardBoundary([] { throw std::runtime_error("boom"); },
                [&](int code, const std::string&) {
                  reported_code = code;
                  throw std::bad_alloc();
                });
  EXPECT_EQ(reported_code, kResultUnexpectedException);
}

}  // namespace
}  // namespace vexa
