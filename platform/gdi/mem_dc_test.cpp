// CMemDC's two modes: straight onto a printer, off-screen and copied once onto a screen.
#include "platform/gdi/mem_dc.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/raster.h"
#include "platform/kernel/handle_table.h"

namespace plat {
namespace {

TEST(CMemDCTest, PrinterDcIsDrawnIntoDirectly) {
  auto paper = std::make_shared<Raster>(5, 5);
  HDC printer = CreateSurfaceDC(paper, /*printing=*/true);
  {
    CMemDC memory(printer);
    EXPECT_FALSE(memory.IsMemory());
    EXPECT_EQ(memory.GetSafeHdc(), printer);
    HBRUSH brush = CreateSolidBrush(RGB(7, 7, 7));
    RECT rect{0, 0, 2, 2};
    FillRect(memory.GetSafeHdc(), &rect, brush);
    DeleteObject(brush);
    EXPECT_EQ(paper->Pixel(1, 1), RGB(7, 7, 7));  // before destruction: nothing is held back
  }
  EXPECT_EQ(DeleteDC(printer), kTrue);
}

TEST(CMemDCTest, ScreenDcIsUpdatedOnlyAtDestructionAndReleasesItsObjects) {
  auto screen = std::make_shared<Raster>(5, 5);
  HDC dc = CreateSurfaceDC(screen);
  const std::size_t open_before = ProcessHandles().OpenCount();
  {
    CMemDC memory(dc);
    EXPECT_TRUE(memory.IsMemory());
    HBRUSH brush = CreateSolidBrush(RGB(7, 7, 7));
    RECT rect{3, 3, 5, 5};
    FillRect(memory.GetSafeHdc(), &rect, brush);
    DeleteObject(brush);
    EXPECT_EQ(screen->Pixel(4, 4), RGB(0, 0, 0));
  }
  EXPECT_EQ(screen->Pixel(4, 4), RGB(7, 7, 7));
  EXPECT_EQ(ProcessHandles().OpenCount(), open_before);
  DeleteDC(dc);
}

}  // namespace
}  // namespace plat
