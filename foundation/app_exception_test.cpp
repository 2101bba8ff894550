#include "foundation/app_exception.h"

#include <gtest/gtest.h>

#include <new>

namespace vexa {
namespace {

// The command layer's catch order: each kind must land in its own clause.
int Classify(void (*thrower)()) {
  try {
    thrower();
  } catch (const CAppIOException&) {
    return -110;
  } catch (const CAppException&) {
    return -111;
  } catch (...) {
    return -112;
  }
  return 0;
}

TEST(AppExceptionTest, EachKindReachesItsOwnHandler) {
  EXPECT_EQ(Classify([] { throw CAppIOException("io"); }), -110);
  EXPECT_EQ(Classify([] { throw CAppException("md alg err"); }), -111);
  EXPECT_EQ(Classify([] { throw std::bad_alloc(); }), -112);
  EXPECT_EQ(Classify([] {}), 0);
}

TEST(AppExceptionTest, KeepsItsMessage) {
  try {
    throw CAppException("err evp sign");
  } catch (const CAppException& e) {
    EXPECT_EQ(e.GetMsg(), "err evp sign");
    EXPECT_STREQ(e.what(), "err evp sign");
  }
  CAppIOException io("\xB6\xC1\xCE\xC4\xBC\xFE");
  EXPECT_EQ(io.GetMsg(), "\xB6\xC1\xCE\xC4\xBC\xFE");
}

}  // namespace
}  // namespace vexa
