#include "platform/kernel/handle_table.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/kernel/last_error.h"

namespace plat {
namespace {

class Widget : public KernelObject {
 public:
  explicit Widget(int* destroyed = nullptr) : m_destroyed(destroyed) {}
  ~Widget() override {
    if (m_destroyed != nullptr) {
      ++*m_destroyed;
    }
  }
  const char* KindName() const override { return "widget"; }

 private:
  int* m_destroyed;
};

class Gadget : public KernelObject {
 public:
  const char* KindName() const override { return "gadget"; }
};

TEST(HandleTableTest, HandlesLookLikeWindowsHandles) {
  HandleTable table;
  HANDLE a = table.Insert(std::make_shared<Widget>());
  HANDLE b = table.Insert(std::make_shared<Widget>());
  for (HANDLE h : {a, b}) {
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h) % 4, 0u);
  }
  EXPECT_NE(a, b);
  EXPECT_TRUE(table.Get<Widget>(a).ok());
  EXPECT_EQ(table.OpenCount(), 2u);
}

TEST(HandleTableTest, BadHandlesAreInvalidNeverFollowed) {
  HandleTable table;
  HANDLE closed = table.Insert(std::make_shared<Widget>());
  ASSERT_TRUE(table.Close(closed).ok());
  // The slot is reused; the old handle must not reach the new object.
  HANDLE reused = table.Insert(std::make_shared<Widget>());
  HANDLE gadget = table.Insert(std::make_shared<Gadget>());
  int on_stack = 0;
  struct Case {
    const char* what;
    HANDLE handle;
  } cases[] = {
      {"null", nullptr},
      {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
      {"closed, slot reused", closed},
      {"a pointer, not a handle", &on_stack},
      {"unaligned", reinterpret_cast<HANDLE>(reinterpret_cast<std::uintptr_t>(reused) + 1)},
      {"index past the table", reinterpret_cast<HANDLE>(std::uintptr_t{1000} << 2)},
      {"wrong kind", gadget},
  };
  for (const Case& c : cases) {
    auto got = table.Get<Widget>(c.handle);
    ASSERT_FALSE(got.ok()) << c.what;
    EXPECT_EQ(got.status().code(), kErrorInvalidHandle) << c.what;
  }
  EXPECT_TRUE(table.Get<Widget>(reused).ok());
  EXPECT_TRUE(table.Close(closed).Is(kErrorInvalidHandle));
  EXPECT_TRUE(table.Get<Widget>(reused).ok()) << "a stale close must not close the new handle";
}

TEST(HandleTableTest, CloseDestroysTheObjectUnlessInUse) {
  HandleTable table;
  int destroyed = 0;
  HANDLE h = table.Insert(std::make_shared<Widget>(&destroyed));
  auto in_use = table.Get<Widget>(h);
  ASSERT_TRUE(in_use.ok());
  ASSERT_TRUE(table.Close(h).ok());
  EXPECT_EQ(destroyed, 0) << "a caller still holds it";
  in_use.value().reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(table.OpenCount(), 0u);
}

TEST(HandleTableTest, CloseHandleSetsTheCallingThreadsLastError) {
  SetLastError(0);
  EXPECT_EQ(CloseHandle(nullptr), kFalse);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  DWORD seen_by_other_thread = 99;
  std::thread other([&] { seen_by_other_thread = GetLastError(); });
  other.join();
  EXPECT_EQ(seen_by_other_thread, 0u);
  HANDLE h = ProcessHandles().Insert(std::make_shared<Widget>());
  EXPECT_EQ(CloseHandle(h), kTrue);
}

}  // namespace
}  // namespace plat
