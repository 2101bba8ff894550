// The icon button painted into a raster in its states, checked at the pixels the drawing rules
// fix, with a PNG of each state in the test output.
#include "addressbook/pickers/icon_button.h"

#include <gtest/gtest.h>

#include "platform/gdi/png.h"
#include "platform/testing/temp_machine.h"

namespace addressbook {
namespace {

using plat::RGB;

// Colour of the solid 32×32 icon 134 that the fixture adds, so any pixel of this colour shows
// where the icon was drawn.
constexpr plat::COLORREF kIcon = RGB(0, 160, 0);

class ButtonDialog : public plat::Dialog {
 public:
  explicit ButtonDialog(const plat::ResourceModule& resources) : plat::Dialog(resources, 300) {}
};

class IconButtonTest : public ::testing::Test {
 protected:
  // Order matters: template 300 and icon 134 must be in the module before the dialog is created,
  // and the dialog must exist before SubclassDlgItem can find its OK button.
  IconButtonTest() : m_resources("VEXAAddress") {
    plat::DialogTemplate t;
    t.id = 300;
    t.cx = 120;
    t.cy = 40;
    // OK has a caption and Cancel has none; OK's 50×16 dialog units become the 75×24 pixels
    // asserted below.
    t.controls = {{plat::IDOK, plat::ControlKind::Button, "确定", 5, 5, 50, 16,
                   plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
                  {plat::IDCANCEL, plat::ControlKind::Button, "", 60, 5, 50, 16,
                   plat::WS_TABSTOP}};
    m_resources.AddDialog(t);
    m_resources.AddIcon({134, 32, 32, kIcon});
    m_dialog = std::make_unique<ButtonDialog>(m_resources);
    EXPECT_TRUE(m_dialog->Create());
    EXPECT_TRUE(m_ok.SubclassDlgItem(plat::IDOK, m_dialog.get()));
    m_ok.SetIcons(134, 0, 32, 32);
    m_ok.SetFlat(plat::kFalse);
  }

  // A PNG that cannot be written fails the test.
  void Save(const plat::Raster& raster, const std::string& name) {
    const std::string folder = plat::testing::MakeTempFolder("icon_button");
    EXPECT_TRUE(plat::WriteRasterPng(raster, folder + "/" + name + ".png").ok());
    plat::testing::RemoveTree(folder);
  }

  // Declared first, so the temporary machine is built before the resources, dialog and button and
  // is torn down after them.
  plat::testing::TempMachine m_machine;
  plat::ResourceModule m_resources;
  std::unique_ptr<ButtonDialog> m_dialog;
  CIconButton m_ok;
  const plat::COLORREF m_face = plat::GetSysColor(plat::COLOR_BTNFACE);
};

TEST_F(IconButtonTest, RaisedStatesPaintTheirEdgesIconAndFocus) {
  const plat::COLORREF highlight = plat::GetSysColor(plat::COLOR_BTNHIGHLIGHT);
  const plat::COLORREF light = plat::GetSysColor(plat::COLOR_3DLIGHT);
  const plat::COLORREF shadow = plat::GetSysColor(plat::COLOR_BTNSHADOW);
  const plat::COLORREF dark = plat::GetSysColor(plat::COLOR_3DDKSHADOW);
  // The dotted focus rectangle inverts the face, so its dots read as the face XOR white and its
  // gaps as the face.
  const plat::COLORREF inverted_face = m_face ^ 0x00FFFFFF;
  // Focus starts on Cancel, so OK paints unfocused unless a case moves focus to it.
  m_dialog->set_focus(m_dialog->GetDlgItem(plat::IDCANCEL));
  ASSERT_EQ(75, m_ok.PixelSize().cx);
  ASSERT_EQ(24, m_ok.PixelSize().cy);

  struct Case {
    const char* name;
    bool focused;
    bool pressed;
    bool enabled;
    std::vector<std::pair<plat::POINT, plat::COLORREF>> pixels;
  } cases[] = {
      {"idle", false, false, true,
       {{{0, 10}, highlight}, {{1, 10}, light}, {{74, 10}, dark}, {{73, 10}, shadow},
        {{3, 0}, kIcon}, {{34, 23}, kIcon}, {{2, 10}, m_face}, {{60, 10}, m_face}}},
      // A black frame round the raised edge, and the dotted focus rectangle 3 pixels inside.
      {"focused", true, false, true,
       {{{0, 10}, RGB(0, 0, 0)}, {{1, 10}, highlight}, {{73, 10}, dark},
        {{70, 4}, inverted_face}, {{69, 4}, m_face}}},
      // The shadow frame; icon one pixel right and down.
      {"pressed", false, true, true,
       {{{0, 10}, shadow}, {{1, 10}, m_face}, {{3, 0}, shadow}, {{4, 0}, kIcon},
        {{35, 23}, kIcon}}},
      // The embossed icon: highlight one pixel down and right, shadow in place.
      {"disabled", false, false, false,
       {{{3, 0}, shadow}, {{35, 23}, highlight}}},
  };
  // Focus and the enabled state are set before each Paint, because Paint reads focus from the
  // dialog and disabled from the control rather than taking them as arguments.
  for (const Case& c : cases) {
    m_dialog->set_focus(c.focused ? m_ok.button() : m_dialog->GetDlgItem(plat::IDCANCEL));
    m_ok.button()->EnableWindow(c.enabled);
    auto raster = m_ok.Paint(c.pressed);
    ASSERT_NE(nullptr, raster);
    Save(*raster, c.name);
    for (const auto& [point, colour] : c.pixels) {
      EXPECT_EQ(colour, raster->Pixel(point.x, point.y))
          << c.name << " at " << point.x << "," << point.y;
    }
    // The caption is recorded as one text entry rather than as pixels, so its place and colour are
    // checked there.
    ASSERT_EQ(1u, raster->texts().size());
    const plat::TextRecord& text = raster->texts()[0];
    // Unpressed, the caption's left edge is 36 + (74 − 36 − 24) / 2 = 36 + 7 = 43; pressed, it is
    // 44.
    EXPECT_EQ("确定", text.text);
    // The caption starts after the icon and its margin; pressed moves it one pixel.
    EXPECT_EQ(c.pressed ? 36 + 1 + (74 - 36 - 24) / 2 : 36 + (74 - 36 - 24) / 2,
              text.rect.left)
        << c.name;
    EXPECT_EQ(c.enabled ? plat::GetSysColor(plat::COLOR_BTNTEXT)
                        : plat::GetSysColor(plat::COLOR_GRAYTEXT),
              text.colour);
  }
}

TEST_F(IconButtonTest, WithoutTextTheIconIsCentredAndHoverNeedsTheFlatLook) {
  m_ok.button()->SetWindowText("");
  auto raster = m_ok.Paint();
  // With an empty caption the 32-pixel icon is centred in 75 pixels: (75 − 32) / 2 = 21, so it
  // spans columns 21 to 52 with face on either side.
  EXPECT_EQ(kIcon, raster->Pixel(21, 10));
  EXPECT_EQ(kIcon, raster->Pixel(52, 10));
  EXPECT_EQ(m_face, raster->Pixel(20, 10));
  EXPECT_EQ(m_face, raster->Pixel(53, 10));
  EXPECT_TRUE(raster->texts().empty());

  // Still in the raised look, so mouse tracking does nothing.
  m_ok.OnMouseMove(true, false);
  EXPECT_FALSE(m_ok.hover());
  m_ok.SetFlat(plat::kTrue);
  m_ok.SetActiveBgColor(RGB(1, 2, 3));
  // Now flat: moving inside sets hover and repaints with the active background, seen at column 60,
  // clear of the icon's columns 21 to 52.
  m_ok.OnMouseMove(true, false);
  EXPECT_TRUE(m_ok.hover());
  EXPECT_EQ(RGB(1, 2, 3), m_ok.last_painting()->Pixel(60, 12));
  // Leaving clears hover, holds no capture and repaints with the face again.
  m_ok.OnMouseMove(false, false);
  EXPECT_FALSE(m_ok.hover());
  EXPECT_FALSE(m_ok.has_capture());
  EXPECT_EQ(m_face, m_ok.last_painting()->Pixel(60, 12));
}

}  // namespace
}  // namespace addressbook
