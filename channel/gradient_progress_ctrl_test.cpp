// The gradient progress bar painted into a raster, checked by pixels.
#include "channel/gradient_progress_ctrl.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/png.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/controls.h"

namespace vexaclient {
namespace {

using plat::RGB;

const plat::COLORREF kBtnFace = plat::RGB(212, 208, 200);  // the classic scheme's button face

// A 255-pixel-wide bar from red to blue: 255 bands of one pixel each, band i at pixel i coloured
// (255 - i, 0, i).
class GradientBarTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 255;
  static constexpr int kHeight = 8;

  plat::testing::TempMachine m_machine;  // the bar's background is the machine's button face

  GradientBarTest()
      : m_screen(std::make_shared<plat::Raster>(kWidth, kHeight)),
        m_dc(plat::CreateSurfaceDC(m_screen)),
        m_bar(kWidth, kHeight) {}
  ~GradientBarTest() override { plat::DeleteDC(m_dc); }

  // The first pixel of row y that shows neither gradient nor black: where the fill stops.
  int FilledWidth(int y) const {
    for (int x = 0; x < kWidth; ++x) {
      if (m_screen->Pixel(x, y) == kBtnFace) {
        return x;
      }
    }
    return kWidth;
  }

  std::shared_ptr<plat::Raster> m_screen;
  plat::HDC m_dc;
  CGradientProgressCtrl m_bar;
};

TEST_F(GradientBarTest, FillsUpToTheFirstBandBoundaryPastThePosition) {
  struct Case {
    int pos;
    int filled;  // pixels of gradient; 0: the whole bar is button face
  };
  // bar width = pos / 100 * 255 cut to an integer; the band crossing it is drawn whole.
  const Case cases[] = {{0, 0}, {1, 3}, {50, 128}, {99, 253}, {100, 0}, {150, 0}, {-5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    m_screen->Fill(plat::RECT{0, 0, kWidth, kHeight}, RGB(1, 1, 1));
    m_bar.SetPos(c.pos);
    m_bar.OnPaint(m_dc);
    EXPECT_EQ(FilledWidth(0), c.filled);
    EXPECT_EQ(FilledWidth(kHeight - 1), c.filled);
    EXPECT_EQ(m_screen->Pixel(kWidth - 1, kHeight - 1), kBtnFace);
    if (c.filled > 0) {
      EXPECT_EQ(m_screen->Pixel(0, 0), RGB(255, 0, 0));
      EXPECT_EQ(m_screen->Pixel(c.filled - 1, 0), RGB(256 - c.filled, 0, c.filled - 1));
    }
  }
}

TEST_F(GradientBarTest, ColourAtAPixelDoesNotChangeAsTheBarGrows) {
  m_bar.SetPos(30);
  m_bar.OnPaint(m_dc);
  const plat::COLORREF at_30 = m_screen->Pixel(40, 3);
  m_bar.SetPos(90);
  m_bar.OnPaint(m_dc);
  EXPECT_EQ(m_screen->Pixel(40, 3), at_30);
  EXPECT_EQ(at_30, RGB(215, 0, 40));
  EXPECT_EQ(m_screen->Pixel(127, 3), RGB(128, 0, 127));
}

TEST_F(GradientBarTest, RangeMovesThePositionToTheLowerBound) {
  m_bar.SetPos(40);
  m_bar.SetRange(20, 200);
  EXPECT_EQ(m_bar.GetPos(), 20);
  m_bar.OnPaint(m_dc);
  EXPECT_EQ(FilledWidth(0), 0);
  // The lower bound does not enter the width: 100 of 200 fills half the client width.
  m_bar.SetPos(100);
  EXPECT_EQ(m_bar.BarWidth(), 127);
  // A range below zero divides to a negative or infinite ratio; the width holds to the client.
  m_bar.SetRange(-10, 0);
  m_bar.SetPos(-5);
  EXPECT_EQ(m_bar.BarWidth(), 0);
  m_bar.OnPaint(m_dc);
}

TEST_F(GradientBarTest, PercentageFollowsTheCaptionCentredOverTheClientArea) {
  m_bar.SetCaption("正在下载更新文件，请稍候：");
  m_bar.SetPos(50);
  m_bar.OnPaint(m_dc);
  EXPECT_TRUE(m_screen->texts().empty());  // percentage off
  m_bar.ShowPercent(true);
  m_bar.OnPaint(m_dc);
  ASSERT_EQ(m_screen->texts().size(), 1u);
  const plat::TextRecord& text = m_screen->texts()[0];
  EXPECT_EQ(text.text, std::string("正在下载更新文件，请稍候：") + "50%");
  EXPECT_EQ(text.colour, RGB(255, 255, 255));
  EXPECT_EQ(text.format, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  EXPECT_EQ(text.rect.right, kWidth);
  EXPECT_EQ(text.rect.bottom, kHeight);
  // At the upper bound there is no text.
  m_bar.SetPos(100);
  m_bar.OnPaint(m_dc);
  EXPECT_EQ(m_screen->texts().size(), 1u);
}

TEST_F(GradientBarTest, EqualColoursDrawNoBands) {
  m_bar.SetStartColour(RGB(0, 128, 0));
  m_bar.SetEndColour(RGB(0, 128, 0));
  m_bar.SetPos(50);
  m_bar.OnPaint(m_dc);
  // Nothing is drawn into the off-screen bitmap, so its initial black is what is copied.
  EXPECT_EQ(m_screen->Pixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(m_screen->Pixel(kWidth - 1, 0), RGB(0, 0, 0));
}

TEST_F(GradientBarTest, OwnerColoursAndAPngOfTheResult) {
  // The update dialog's look: blue to red on black.
  m_bar.SetStartColour(RGB(0, 0, 255));
  m_bar.SetEndColour(RGB(255, 0, 0));
  m_bar.SetBkColour(RGB(0, 0, 0));
  m_bar.SetPos(50);
  m_bar.OnPaint(m_dc);
  const std::string folder = plat::testing::MakeTempFolder("gradient_bar");
  const std::string path = folder + "/bar.png";
  ASSERT_TRUE(plat::WriteRasterPng(*m_screen, path).ok());
  auto back = plat::ReadRasterPng(path);
  ASSERT_TRUE(back.ok()) << back.status().ToString();
  EXPECT_EQ((*back)->width(), kWidth);
  EXPECT_EQ((*back)->height(), kHeight);
  EXPECT_EQ((*back)->Pixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ((*back)->Pixel(127, 4), RGB(127, 0, 128));
  EXPECT_EQ((*back)->Pixel(128, 4), RGB(0, 0, 0));
  plat::testing::RemoveTree(folder);
}

// 300 pixels over 255 bands of about 1.18 pixels; position 99 gives a bar width of 297, crossed by
// band 253 (297 to 298).
TEST(GradientBarWideTest, BandsSpreadOverTheWholeWidth) {
  plat::testing::TempMachine machine;
  auto screen = std::make_shared<plat::Raster>(300, 4);
  plat::HDC dc = plat::CreateSurfaceDC(screen);
  CGradientProgressCtrl bar(300, 4);
  bar.SetStartColour(RGB(0, 0, 255));
  bar.SetEndColour(RGB(255, 0, 0));
  bar.SetPos(99);
  bar.OnPaint(dc);
  EXPECT_EQ(screen->Pixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(screen->Pixel(1, 0), RGB(1, 0, 254));
  EXPECT_EQ(screen->Pixel(297, 0), RGB(253, 0, 2));
  EXPECT_EQ(screen->Pixel(298, 0), kBtnFace);
  plat::DeleteDC(dc);
}

}  // namespace
}  // namespace vexaclient

namespace vexaclient {
namespace {

// On a dialog's progress control the bar passes range and position on, as the framework's
// progress class sends PBM_SETRANGE (two 16-bit halves) and PBM_SETPOS to its window.
TEST(GradientBarOnAControlTest, SetsRangeAndPositionOnTheControl) {
  plat::testing::TempMachine machine;
  plat::ControlTemplate t;
  t.id = 1005;
  t.kind = plat::ControlKind::Progress;
  plat::ProgressControl control(nullptr, t);
  CGradientProgressCtrl bar(100, 10);
  bar.SubclassControl(&control);
  bar.SetRange(0, 100);
  bar.SetPos(42);
  int low = -1;
  int high = -1;
  control.GetRange(&low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(control.GetPos(), 42);
  EXPECT_EQ(bar.GetPos(), 42);

  bar.SetRange(10, 70000);  // the upper bound does not fit its 16 bits
  control.GetRange(&low, &high);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 70000 & 0xFFFF);
  EXPECT_EQ(bar.GetUpper(), 70000) << "the bar keeps its own bounds whole";
  EXPECT_EQ(control.GetPos(), 10);
}

}  // namespace
}  // namespace vexaclient
