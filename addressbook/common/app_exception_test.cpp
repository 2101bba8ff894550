// The two libraries' exceptions: what each constructor leaves in the code and the message, and
// which handler catches which class.
#include "addressbook/common/app_exception.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressBookExceptionTest, EachGenerationKeepsItsShape) {
  try {
    throw vexaaddress::CAppException(3);
  } catch (const vexaaddress::CAppException& e) {
    EXPECT_EQ(3, e.m_code);
    EXPECT_EQ("", e.m_message);
    EXPECT_STREQ("", e.what());
  }

  struct Case {
    tivaddress::CAppException exception;
    int code;
    const char* message;
  } cases[] = {
      {tivaddress::CAppException(), 0, ""},
      {tivaddress::CAppException(2), 2, ""},
      {tivaddress::CAppException(std::string("(*5)请检查您的通讯线路")), 0, "(*5)请检查您的通讯线路"},
  };
  for (const Case& c : cases) {
    tivaddress::CAppException copy(c.exception);
    EXPECT_EQ(c.code, copy.GetCode()) << c.message;
    EXPECT_EQ(c.message, copy.GetMsg());
    EXPECT_STREQ(c.message, copy.what());
  }

  int caught_code = -1;
  try {
    throw tivaddress::CAppIOException(1);
  } catch (const vexaaddress::CAppException&) {
    ADD_FAILURE() << "the generations' classes are unrelated";
  } catch (const tivaddress::CAppException& e) {
    caught_code = e.GetCode();
  }
  EXPECT_EQ(1, caught_code);
  EXPECT_EQ("io", tivaddress::CAppIOException(std::string("io")).GetMsg());
}

}  // namespace
