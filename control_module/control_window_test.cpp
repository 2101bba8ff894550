// Message reflection and the placeholder drawing, through a recording window procedure and
// device context.
#include "control_module/control_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "control_module/device_context.h"

namespace control_module {
namespace {

// Records each message number it receives and answers wparam + 1. This lets a test tell the
// procedure's answer apart from the caller's initial result.
class RecordingProcedure : public DefaultWindowProcedure {
 public:
  LRESULT Call(HWND, plat::UINT message, WPARAM wparam, LPARAM) override {
    messages.push_back(message);
    return static_cast<LRESULT>(wparam) + 1;
  }
  std::vector<plat::UINT> messages;
};

TEST(ControlWindowTest, AnswersReflectedNotificationsWithTheParentsMessage) {
  RecordingProcedure procedure;
  ControlWindow window(procedure);
  // One message from each accepted range and single value, covering both ends of the two ranges
  // (0x202B/0x202F and 0x2132/0x2138) plus one value inside (0x2135).
  const plat::UINT reflected[] = {0x202B, 0x202C, 0x202D, 0x202E, 0x202F, 0x2039, 0x204E, 0x2111,
                                  0x2114, 0x2115, 0x2132, 0x2135, 0x2138, 0x2210};
  for (plat::UINT message : reflected) {
    LRESULT result = 0;
    // With wparam 41 the procedure answers 42, which proves that the result came from the default
    // procedure.
    ASSERT_TRUE(window.ProcessWindowMessage(nullptr, message, 41, 0, &result)) << message;
    EXPECT_EQ(result, 42);
    EXPECT_EQ(procedure.messages.back(), message - 0x2000);
  }
  // Near misses: unshifted numbers, the base itself, values one past each range end (0x2030,
  // 0x2131, 0x2139), and values one past single messages (0x2116, 0x2211). Each must return false
  // and leave result at 7.
  const plat::UINT ignored[] = {0x002B, 0x0111, 0x2000, 0x2030, 0x2131, 0x2139, 0x2116, 0x2211,
                                0x0201};
  for (plat::UINT message : ignored) {
    LRESULT result = 7;
    EXPECT_FALSE(window.ProcessWindowMessage(nullptr, message, 0, 0, &result)) << message;
    EXPECT_EQ(result, 7);
  }
  // Only the reflected messages reached the procedure, one call each.
  EXPECT_EQ(procedure.messages.size(), std::size(reflected));
}

TEST(ControlWindowTest, TheBaseMapComesFirst) {
  class Handled : public ControlWindow {
   public:
    using ControlWindow::ControlWindow;

   protected:
    bool HandleBaseMessage(HWND, plat::UINT message, WPARAM, LPARAM, LRESULT* result) override {
      *result = 5;
      // Claiming 0x204E, which would otherwise be a reflected WM_NOTIFY, shows that the base map
      // answers before reflection and that the procedure is never called.
      return message == 0x204E;
    }
  };
  RecordingProcedure procedure;
  Handled window(procedure);
  LRESULT result = 0;
  ASSERT_TRUE(window.ProcessWindowMessage(nullptr, 0x204E, 0, 0, &result));
  EXPECT_EQ(result, 5);
  EXPECT_TRUE(procedure.messages.empty());
}

TEST(DrawPlaceholderTest, DrawsRectangleAndCentredCaption) {
  struct Case {
    RECT bounds;
    const char* expected_text;
  };
  // Midpoints: (0+101)/2 = 50 and (0+51)/2 = 25. Likewise (-7+0)/2 = -3 and (-3+0)/2 = -1, where
  // flooring would instead give -4 and -2.
  const Case cases[] = {
      {{0, 0, 101, 51}, "TextOut 50 25 VEXA"},
      {{-7, -3, 0, 0}, "TextOut -3 -1 VEXA"},  // truncation toward zero, not flooring
  };
  for (const Case& c : cases) {
    RecordingDeviceContext context;
    EXPECT_EQ(DrawPlaceholder(context, c.bounds, "VEXA"), plat::S_OK);
    ASSERT_EQ(context.calls().size(), 3u);
    EXPECT_EQ(context.calls()[0], "Rectangle " + std::to_string(c.bounds.left) + " " +
                                      std::to_string(c.bounds.top) + " " +
                                      std::to_string(c.bounds.right) + " " +
                                      std::to_string(c.bounds.bottom));
    // 30 is TA_CENTER (6) | TA_BASELINE (24).
    EXPECT_EQ(context.calls()[1], "SetTextAlign 30");
    EXPECT_EQ(context.calls()[2], c.expected_text);
  }
}

}  // namespace
}  // namespace control_module
