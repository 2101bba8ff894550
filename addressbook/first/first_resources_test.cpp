// The pickers' templates as the dialog layer makes them: the controls that the four templates
// were drawn to share (the search frame, the trees' styles) checked against the values the
// templates were designed with, since a hand-typed template loses a control silently.
#include "addressbook/first/first_resources.h"

#include <gtest/gtest.h>

#include <string>

#include "addressbook/pickers/picker_frame.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_units.h"

namespace addressbook {
namespace {

struct TemplateControl {
  const char* name;
  int template_id;
  int control_id;
  plat::RECT units;     // x, y, cx, cy in dialog units
  plat::DWORD style;    // bits the control must have
};

// The control of dialog at the template position given, or nullptr; ids of -1 repeat, so a
// control is found by its id and its place.
plat::Window* ControlAt(const plat::Dialog& dialog, int id, const plat::RECT& expected) {
  for (plat::Window* control : dialog.Controls()) {
    plat::RECT rect;
    if (control->id() == id && plat::GetWindowRect(control->hwnd(), &rect) &&
        rect.left == expected.left && rect.top == expected.top &&
        rect.right == expected.right && rect.bottom == expected.bottom) {
      return control;
    }
  }
  return nullptr;
}

class PickerTemplateTest : public ::testing::TestWithParam<TemplateControl> {
 protected:
  plat::testing::TempMachine m_machine;
};

TEST_P(PickerTemplateTest, HasTheControlWithItsPlaceAndStyle) {
  const TemplateControl& c = GetParam();
  plat::Dialog dialog(FirstResources(), c.template_id);
  ASSERT_TRUE(dialog.Create());
  // Where the dialog layer puts the control: the dialog sits at 0,0, so its client
  // coordinates are the screen's.
  const plat::DialogTemplate& t = dialog.dialog_template();
  const plat::RECT corner = plat::MapDialogUnits(
      t, plat::RECT{c.units.left, c.units.top, c.units.right, c.units.bottom});
  const plat::RECT expected{corner.left, corner.top, corner.left + corner.right,
                            corner.top + corner.bottom};
  plat::Window* control = ControlAt(dialog, c.control_id, expected);
  ASSERT_NE(control, nullptr) << "template " << c.template_id << " has no control "
                              << c.control_id << " at " << c.units.left << "," << c.units.top
                              << " " << c.units.right << "x" << c.units.bottom;
  const auto style = static_cast<plat::DWORD>(plat::GetWindowLongA(control->hwnd(),
                                                                   plat::GWL_STYLE));
  EXPECT_EQ(style & c.style, c.style) << std::hex << style;
  dialog.DestroyWindow();
}

constexpr plat::DWORD kGroupBox = plat::BS_GROUPBOX;
constexpr plat::DWORD kTree = plat::TVS_HASBUTTONS | plat::TVS_HASLINES | plat::TVS_LINESATROOT |
                              plat::TVS_SHOWSELALWAYS | plat::TVS_INFOTIP;

INSTANTIATE_TEST_SUITE_P(
    Pickers, PickerTemplateTest,
    ::testing::Values(
        // The search frame round the key field, its button and the search-type radios.
        TemplateControl{"UserSearchFrame", IDD_USER_PICKER, plat::IDC_STATIC, {7, 162, 166, 47},
                        kGroupBox},
        TemplateControl{"MailSearchFrame", IDD_MAIL_PICKER, plat::IDC_STATIC, {7, 162, 166, 48},
                        kGroupBox},
        // Both trees of every picker show a tip for an item whose text does not fit.
        TemplateControl{"UserLeftTree", IDD_USER_PICKER, IDC_LEFT_TREE, {7, 6, 165, 155}, kTree},
        TemplateControl{"UserRightTree", IDD_USER_PICKER, IDC_RIGHT_TREE, {226, 6, 173, 195},
                        kTree},
        TemplateControl{"MailLeftTree", IDD_MAIL_PICKER, IDC_LEFT_TREE, {7, 6, 165, 155}, kTree},
        TemplateControl{"MailRightTree", IDD_MAIL_PICKER, IDC_RIGHT_TREE, {226, 6, 173, 204},
                        kTree},
        TemplateControl{"DeptLeftTree", IDD_DEPT_PICKER, IDC_LEFT_TREE, {7, 6, 165, 195}, kTree},
        TemplateControl{"DeptRightTree", IDD_DEPT_PICKER, IDC_RIGHT_TREE, {226, 6, 173, 195},
                        kTree},
        TemplateControl{"GroupLeftTree", IDD_GROUP_PICKER, IDC_LEFT_TREE, {7, 6, 165, 195},
                        kTree},
        TemplateControl{"GroupRightTree", IDD_GROUP_PICKER, IDC_RIGHT_TREE, {226, 6, 173, 195},
                        kTree}),
    [](const ::testing::TestParamInfo<TemplateControl>& param_info) {
      return param_info.param.name;
    });

}  // namespace
}  // namespace addressbook
