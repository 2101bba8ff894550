// Status stays one pointer wide, and a Result made from an OK status never reads as a success.
#include "platform/base/status.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace plat {
namespace {

static_assert(sizeof(Status) == sizeof(void*), "an OK status is one null pointer");
// "return Status::Ok();" from a function that returns a value does not compile.
static_assert(!std::is_constructible_v<Result<int>, OkStatus>);
static_assert(!std::is_convertible_v<OkStatus, Result<std::string>>);
static_assert(std::is_convertible_v<OkStatus, Status>);

TEST(StatusTest, CopiesKeepCodeAndContext) {
  Status error = Status::Error(kErrorAccessDenied, "rename a.tmp -> a.dat");
  Status copy = error;
  Status assigned;
  assigned = copy;
  Status moved = std::move(copy);
  for (const Status* status : {&error, &assigned, &moved}) {
    EXPECT_FALSE(status->ok());
    EXPECT_TRUE(status->Is(kErrorAccessDenied));
    EXPECT_EQ(status->context(), "rename a.tmp -> a.dat");
  }
  assigned = Status::Ok();
  EXPECT_TRUE(assigned.ok());
  EXPECT_EQ(assigned.code(), kErrorSuccess);
  EXPECT_EQ(assigned.ToString(), "OK");
  EXPECT_EQ(Status::Error(kErrorSuccess, "x").code(), kErrorGenFailure);
}

TEST(StatusDeathTest, ResultFromOkStatusEndsTheProcess) {
  Status ok_at_run_time;
  EXPECT_DEATH({ Result<int> result(ok_at_run_time); (void)result; },
               "Result was made from an OK status");
}

TEST(StatusTest, ResultFromErrorKeepsIt) {
  Result<std::string> result = Status::Error(kErrorFileNotFound, "open a.dat");
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.status().Is(kErrorFileNotFound));
}

}  // namespace
}  // namespace plat
