// Device contexts, handles and PNG files of the emulated GDI.
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include "platform/gdi/png.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

TEST(GdiTest, WrongOrClosedHandlesFail) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HDC dc = CreateSurfaceDC(std::make_shared<Raster>(4, 4));
  RECT r{0, 0, 2, 2};
  // A brush passed as a DC and a DC passed as a brush.
  EXPECT_EQ(FillRect(reinterpret_cast<HDC>(brush), &r, brush), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidHandle));
  EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(dc)), 0);
  EXPECT_EQ(DeleteObject(dc), kFalse);
  EXPECT_EQ(DeleteDC(reinterpret_cast<HDC>(brush)), kFalse);

  EXPECT_EQ(DeleteObject(brush), kTrue);
  EXPECT_EQ(DeleteObject(brush), kFalse);
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
  EXPECT_EQ(DeleteDC(dc), kTrue);
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(dc, 2, 2), nullptr);
}

TEST(GdiTest, TextIsMeasuredInTheFixedPitchDialogFont) {
  struct Case {
    const char* text;
    int count;
    LONG width;
  } cases[] = {
      {"", 0, 0},
      {"a.txt", 5, 30},
      {"附件", 4, 24},              // double-byte characters are twice as wide
      {"C:\\附件\\a.doc", 13, 78},  // mixed
      {"附件", 2, 12},              // count cuts the text
      {"a\x81", 2, 12},            // a lead byte without its trail byte
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    SIZE size{-1, -1};
    ASSERT_EQ(GetTextExtentPoint32A(dc, c.text, c.count, &size), kTrue) << c.text;
    EXPECT_EQ(size.cx, c.width) << c.text;
    EXPECT_EQ(size.cy, kDialogFontHeight) << c.text;
  }
  SIZE size{0, 0};
  EXPECT_EQ(GetTextExtentPoint32A(dc, "a", -1, &size), kFalse);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidParameter));
  EXPECT_EQ(GetTextExtentPoint32A(dc, nullptr, 1, &size), kFalse);
  EXPECT_EQ(GetTextExtentPoint32A(dc, "a", 1, nullptr), kFalse);
  EXPECT_EQ(DeleteDC(dc), kTrue);
  EXPECT_EQ(GetTextExtentPoint32A(dc, "a", 1, &size), kFalse);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidHandle));
}

TEST(GdiTest, SelectedBitmapOutlivesItsDeletedHandle) {
  auto screen = std::make_shared<Raster>(4, 4);
  HDC dc = CreateSurfaceDC(screen);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(SelectObject(mem, bitmap), nullptr);
  EXPECT_EQ(DeleteObject(bitmap), kTrue);
  HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(mem, &r, brush), 1);
  EXPECT_EQ(BitBlt(dc, 0, 0, 4, 4, mem, 0, 0, SRCCOPY), kTrue);
  EXPECT_EQ(screen->Pixel(3, 3), RGB(9, 8, 7));
  EXPECT_EQ(DeleteObject(brush), kTrue);
  EXPECT_EQ(DeleteDC(mem), kTrue);
  EXPECT_EQ(DeleteDC(dc), kTrue);
}

// Drawing into a memory DC whose origin was moved lands in the target at the same logical place.
TEST(GdiTest, MemoryDcWithMovedOriginBlitsToTheSameCoordinates) {
  auto screen = std::make_shared<Raster>(10, 10);
  HDC dc = CreateSurfaceDC(screen);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 3);
  HGDIOBJ old = SelectObject(mem, bitmap);
  ASSERT_EQ(SetWindowOrgEx(mem, 5, 6, nullptr), kTrue);
  RECT clip{};
  EXPECT_EQ(GetClipBox(mem, &clip), SIMPLEREGION);
  EXPECT_EQ(clip.left, 5);
  EXPECT_EQ(clip.bottom, 9);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(mem, red);
  EXPECT_EQ(Rectangle(mem, 5, 6, 9, 9), kTrue);
  EXPECT_EQ(BitBlt(dc, 5, 6, 4, 3, mem, 5, 6, SRCCOPY), kTrue);
  EXPECT_EQ(screen->Pixel(5, 6), RGB(0, 0, 0));    // outline
  EXPECT_EQ(screen->Pixel(6, 7), RGB(255, 0, 0));  // inside
  EXPECT_EQ(screen->Pixel(4, 6), RGB(0, 0, 0));    // outside the block, untouched
  EXPECT_EQ(BitBlt(dc, 0, 0, 1, 1, mem, 0, 0, 0x00EE0086), kFalse);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteObject(red);
  DeleteDC(mem);
  DeleteDC(dc);
}

TEST(GdiTest, TextIsRecordedInDeviceCoordinates) {
  auto screen = std::make_shared<Raster>(20, 10);
  HDC dc = CreateSurfaceDC(screen);
  SetWindowOrgEx(dc, 2, 0, nullptr);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT r{2, 0, 22, 10};
  EXPECT_GT(DrawTextA(dc, "50%", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  ASSERT_EQ(screen->texts().size(), 1u);
  EXPECT_EQ(screen->texts()[0].text, "50%");
  EXPECT_EQ(screen->texts()[0].rect.left, 0);
  EXPECT_EQ(screen->texts()[0].colour, RGB(255, 255, 255));
  DeleteDC(dc);
}

TEST(GdiTest, TextDrawnOffScreenTravelsWithTheBlock) {
  testing::TempMachine machine;
  auto screen = std::make_shared<Raster>(40, 20);
  HDC screen_dc = CreateSurfaceDC(screen);
  HDC memory = CreateCompatibleDC(screen_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(screen_dc, 30, 10);
  SelectObject(memory, bitmap);
  RECT inside{2, 3, 12, 8};
  RECT outside{25, 3, 29, 8};
  DrawTextA(memory, "in", -1, &inside, DT_SINGLELINE);
  DrawTextA(memory, "out", -1, &outside, DT_SINGLELINE);
  // Only the first 20 columns, to (5, 6) of the screen.
  ASSERT_EQ(BitBlt(screen_dc, 5, 6, 20, 10, memory, 0, 0, SRCCOPY), kTrue);
  ASSERT_EQ(screen->texts().size(), 1u);
  EXPECT_EQ(screen->texts()[0].text, "in");
  EXPECT_EQ(screen->texts()[0].rect.left, 7);
  EXPECT_EQ(screen->texts()[0].rect.top, 9);
  EXPECT_EQ(screen->texts()[0].rect.right, 17);
  DeleteDC(memory);
  DeleteObject(bitmap);
  DeleteDC(screen_dc);
}

TEST(GdiTest, PngRoundTrip) {
  const std::string folder = testing::MakeTempFolder("gdi_png");
  Raster raster(3, 2);
  raster.SetPixel(0, 0, RGB(10, 20, 30));
  raster.SetPixel(2, 1, RGB(255, 128, 0));
  const std::string path = folder + "/r.png";
  ASSERT_TRUE(WriteRasterPng(raster, path).ok());
  auto back = ReadRasterPng(path);
  ASSERT_TRUE(back.ok()) << back.status().ToString();
  EXPECT_EQ((*back)->width(), 3);
  EXPECT_EQ((*back)->height(), 2);
  EXPECT_EQ((*back)->Pixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ((*back)->Pixel(2, 1), RGB(255, 128, 0));
  EXPECT_EQ((*back)->Pixel(1, 0), RGB(0, 0, 0));
  EXPECT_TRUE(ReadRasterPng(folder + "/missing.png").status().Is(kErrorInvalidData));
  EXPECT_FALSE(WriteRasterPng(Raster(0, 0), folder + "/e.png").ok());
  testing::RemoveTree(folder);
}

TEST(GdiTest, ButtonColoursAreDistinctInTheClassicScheme) {
  testing::TempMachine machine;
  const int button[] = {COLOR_BTNFACE,      COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT,
                        COLOR_3DDKSHADOW, COLOR_3DLIGHT,   COLOR_BTNTEXT};
  for (int a : button) {
    for (int b : button) {
      if (a != b) {
        EXPECT_NE(GetSysColor(a), GetSysColor(b)) << a << " and " << b;
      }
    }
  }
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(999), 0u);
}

TEST(GdiTest, ColoursComeFromTheMachineSettings) {
  testing::TempMachine machine(
      {}, "[colors]\nButtonFace=1 2 3\nbuttonshadow= 10 20  30 \nButtonText=1 2\n"
          "ButtonHilight=256 0 0\nButtonLight=1 2 3x\n");
  const struct {
    int index;
    COLORREF expected;
  } cases[] = {
      {COLOR_BTNFACE, RGB(1, 2, 3)},
      {COLOR_BTNSHADOW, RGB(10, 20, 30)},       // names without regard to case, spaces around
      {COLOR_BTNTEXT, RGB(0, 0, 0)},            // two numbers: the scheme's own
      {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},  // out of range
      {COLOR_3DLIGHT, RGB(233, 231, 227)},      // trailing junk
      {COLOR_3DDKSHADOW, RGB(64, 64, 64)},      // not set
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetSysColor(c.index), c.expected) << c.index;
  }
}

}  // namespace
}  // namespace plat
