// Interface tables refuse a wrong row: what the member's C++ signature shows when the row
// compiles (the static_asserts below are the rows' own check, so each refused row here would
// fail to compile in a table), the rest when the table is built.
#include "platform/com/interface_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace plat {
namespace {

// A fixed IID for the test interface; only the table's description uses it.
constexpr IID kIidRows = GuidLiteral("{7D2E9F41-3A5B-4C6D-8E7F-901A2B3C4D5E}");

// The C++ parameter types of these members cover what the rows check: BSTR by value and by
// pointer, VARIANT by value and by pointer, LONG, VARIANT_BOOL, and a property's get and put.
class IRows : public IDispatch {
 public:
  virtual HRESULT Text(BSTR text, BSTR* reply) = 0;
  virtual HRESULT Values(VARIANT value, VARIANT* result) = 0;
  virtual HRESULT Numbers(LONG count, VARIANT_BOOL flag, LONG* total) = 0;
  virtual HRESULT Pair(VARIANT* first, VARIANT* second) = 0;
  virtual HRESULT get_Title(BSTR* title) = 0;
  virtual HRESULT put_Title(BSTR title) = 0;
  virtual HRESULT put_Count(LONG count) = 0;
};

// Short names that keep the static_assert rows readable.
constexpr ParamDirection kIn = ParamDirection::In;
constexpr ParamDirection kOut = ParamDirection::Out;
constexpr ParamDirection kInOut = ParamDirection::InOut;
constexpr ParamDirection kRetval = ParamDirection::Retval;
constexpr VARTYPE kBstrRef = VT_BSTR | VT_BYREF;
constexpr VARTYPE kVariantRef = VT_VARIANT | VT_BYREF;
template <ParamDirection D, VARTYPE T>
using P = Param<D, T>;

// Rows that fit their members.
static_assert(kRowFits<&IRows::Text, P<kIn, VT_BSTR>, P<kRetval, kBstrRef>>);
// A BSTR* fits an in-out as well as a retval: each of them needs a pointer.
static_assert(kRowFits<&IRows::Text, P<kIn, VT_BSTR>, P<kInOut, kBstrRef>>);
static_assert(kRowFits<&IRows::Values, P<kIn, VT_VARIANT>, P<kOut, kVariantRef>>);
static_assert(
    kRowFits<&IRows::Numbers, P<kIn, VT_I4>, P<kIn, VT_BOOL>, P<kRetval, VT_I4 | VT_BYREF>>);
// An [in] declared by reference fits a VARIANT* parameter, so Pair's first parameter may be [in].
static_assert(kRowFits<&IRows::Pair, P<kIn, kVariantRef>, P<kRetval, kVariantRef>>);

// A parameter missing, one too many.
static_assert(!kRowFits<&IRows::Text, P<kIn, VT_BSTR>>);
// Three declared parameters against Pair's two. The count mismatch alone makes the row unfit.
static_assert(
    !kRowFits<&IRows::Pair, P<kOut, kVariantRef>, P<kOut, kVariantRef>, P<kOut, kVariantRef>>);
// BSTR declared BSTR*, BSTR* declared VARIANT*, VARIANT declared VARIANT*, LONG declared
// VARIANT_BOOL, LONG* declared SHORT*.
static_assert(!kRowFits<&IRows::Text, P<kIn, kBstrRef>, P<kRetval, kBstrRef>>);
// The pointer's declared element type must match: Text's BSTR* cannot be declared VARIANT*.
static_assert(!kRowFits<&IRows::Text, P<kIn, VT_BSTR>, P<kRetval, kVariantRef>>);
static_assert(!kRowFits<&IRows::Values, P<kIn, kVariantRef>, P<kOut, kVariantRef>>);
static_assert(
    !kRowFits<&IRows::Numbers, P<kIn, VT_BOOL>, P<kIn, VT_BOOL>, P<kRetval, VT_I4 | VT_BYREF>>);
static_assert(
    !kRowFits<&IRows::Numbers, P<kIn, VT_I4>, P<kIn, VT_BOOL>, P<kRetval, VT_I2 | VT_BYREF>>);
// An [out] or retval that is no reference; a type Invoke cannot pass (DATE is a double).
static_assert(!kRowFits<&IRows::Values, P<kIn, VT_VARIANT>, P<kOut, VT_VARIANT>>);
// A retval declared by value is refused even though the C++ parameter is a pointer.
static_assert(!kRowFits<&IRows::Pair, P<kOut, kVariantRef>, P<kRetval, VT_VARIANT>>);
static_assert(!kRowFits<&IRows::Text, P<kIn, VT_DATE>, P<kRetval, kBstrRef>>);

// The base for every case: Text on DISPID 1 and Title's get on DISPID 2. Each case adds one row
// that conflicts with these.
InterfaceTable<IRows> SoundRows() {
  InterfaceTable<IRows> table(kIidRows, "IRows");
  table.Method<&IRows::Text>(1, "Text", In<VT_BSTR>("text"), Retval<kBstrRef>("reply"))
      .PropertyGet<&IRows::get_Title, VT_BSTR>(2, "Title");
  return table;
}

// A put added on the get's DISPID with the same name and value type is accepted, because the kinds
// differ and the types match once VT_BYREF is masked.
TEST(InterfaceTableTest, BuildsTheRowsInTheirOrderWithAPropertysGetAndPutOnOneDispid) {
  InterfaceTable<IRows> rows = SoundRows();
  rows.PropertyPut<&IRows::put_Title, VT_BSTR>(2, "Title");
  const DispatchTable table = rows.Build();
  ASSERT_EQ(table.description.members.size(), 3u);
  ASSERT_EQ(table.invokers.size(), 3u);
  // VT_BSTR comes from Retval<kBstrRef> with VT_BYREF removed by Add.
  EXPECT_EQ(table.description.members[0].result_type, VT_BSTR);
  EXPECT_EQ(table.description.members[1].kind, MemberKind::PropertyGet);
  EXPECT_EQ(table.description.members[2].kind, MemberKind::PropertyPut);
  // The put's single parameter keeps its declared VT_BSTR and is named "value".
  EXPECT_EQ(table.description.members[2].params[0].type, VT_BSTR);
}

TEST(InterfaceTableTest, RefusesARowThatConflictsWithTheTable) {
  struct Case {
    const char* fault;
    std::function<void(InterfaceTable<IRows>&)> add;
    const char* message;
  };
  // Each message is only the part of Refuse's text that names the fault. Some also hold the member
  // and DISPID, to show which member was refused.
  const Case cases[] = {
      {"a second method on a DISPID",
       [](InterfaceTable<IRows>& t) { t.Method<&IRows::Pair>(1, "Pair", Out("a"), Out("b")); },
       "member Pair (DISPID 1) has the DISPID of an earlier member of its kind"},
      {"a name on two DISPIDs, told apart only by case",
       [](InterfaceTable<IRows>& t) { t.Method<&IRows::Pair>(3, "TEXT", Out("a"), Out("b")); },
       "member TEXT (DISPID 3) has the name of DISPID 1"},
      {"a put named other than its get",
       [](InterfaceTable<IRows>& t) { t.PropertyPut<&IRows::put_Title, VT_BSTR>(2, "Caption"); },
       "member Caption (DISPID 2) shares its DISPID with Title"},
      {"a put of another type than its get",
       [](InterfaceTable<IRows>& t) { t.PropertyPut<&IRows::put_Count, VT_I4>(2, "Title"); },
       "member Title (DISPID 2) has a get and a put of different types"},
      {"a retval before an out",
       [](InterfaceTable<IRows>& t) { t.Method<&IRows::Pair>(3, "Pair", Retval("a"), Out("b")); },
       "has a retval parameter that is not the last"},
      {"two retvals",
       [](InterfaceTable<IRows>& t) {
         // Here the loop in CheckParameters refuses the second Retval before the last-parameter
         // check runs, so the message is about two retvals.
         t.Method<&IRows::Pair>(3, "Pair", Retval("a"), Retval("b"));
       },
       "has two retval parameters"},
      {"two parameters of one name",
       [](InterfaceTable<IRows>& t) { t.Method<&IRows::Pair>(3, "Pair", Out("a"), Retval("A")); },
       "has two parameters named A"},
      {"a member without a name",
       [](InterfaceTable<IRows>& t) { t.Method<&IRows::Pair>(3, "", Out("a"), Out("b")); },
       "(DISPID 3) has no name"},
      {"a parameter without a name",
       [](InterfaceTable<IRows>& t) { t.Method<&IRows::Pair>(3, "Pair", Out("a"), Out("")); },
       "has a parameter without a name"},
  };
  // Each case starts from fresh SoundRows, so one case's row never meets another's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    InterfaceTable<IRows> rows = SoundRows();
    c.add(rows);
    try {
      // Build must throw. Reaching the next line records the failure and goes on with the next
      // case.
      rows.Build();
      ADD_FAILURE() << "built";
    } catch (const std::logic_error& error) {
      const std::string message = error.what();
      // rfind from position 0 returns 0 only when the message starts with that prefix.
      EXPECT_EQ(message.rfind("interface table of IRows: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace plat
