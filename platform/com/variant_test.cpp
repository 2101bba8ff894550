// VARIANT life cycle and conversion: a table of the conversions pages and components rely on
// (reading arguments as text or numbers), compared with what Windows gives in en-US.
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/unknown.h"

namespace plat {
namespace {

// An object whose value property (DISPID 0) is the text "42"; counts its references.
class ValueObject : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_IDispatch, this}};
    return QueryInterfaceFromTable(entries, 1, iid, object);
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (dispid != DISPID_VALUE) {
      return DISP_E_MEMBERNOTFOUND;
    }
    result->vt = VT_BSTR;
    result->bstrVal = BstrFromUtf16(u"42");
    return S_OK;
  }
  ULONG references = 1;
};

Variant Make(VARTYPE vt, double number, std::u16string_view text = u"") {
  Variant v;
  switch (vt) {
    case VT_I2:
      v.SetI2(static_cast<SHORT>(number));
      break;
    case VT_I4:
      v.SetI4(static_cast<LONG>(number));
      break;
    case VT_R8:
      v.SetR8(number);
      break;
    case VT_BOOL:
      v = Variant::FromBool(number != 0);
      break;
    case VT_BSTR:
      v.SetUtf16(text);
      break;
    case VT_NULL:
      v->vt = VT_NULL;
      break;
    default:
      break;
  }
  return v;
}

struct TextCase {
  VARTYPE from;
  double number;
  std::u16string_view text;
  std::u16string_view expected;  // as text
};

TEST(VariantTest, ConvertsToText) {
  const TextCase cases[] = {
      {VT_EMPTY, 0, u"", u""},         {VT_I2, -5, u"", u"-5"},
      {VT_I4, 123456, u"", u"123456"}, {VT_R8, 0.5, u"", u"0.5"},
      {VT_R8, 1e20, u"", u"1E+20"},    {VT_R8, 2.0, u"", u"2"},
      {VT_BOOL, 1, u"", u"-1"},        {VT_BOOL, 0, u"", u"0"},
      {VT_BSTR, 0, u"abc", u"abc"},
  };
  for (const TextCase& c : cases) {
    Variant source = Make(c.from, c.number, c.text);
    Variant converted;
    ASSERT_EQ(VariantChangeType(converted.get(), source.get(), 0, VT_BSTR), S_OK) << c.from;
    EXPECT_EQ(converted.vt(), VT_BSTR);
    EXPECT_EQ(BstrView(converted->bstrVal), c.expected) << c.from;
  }
  Variant truth = Variant::FromBool(true);
  Variant alpha;
  ASSERT_EQ(VariantChangeType(alpha.get(), truth.get(), VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(alpha->bstrVal), u"True");
}

struct NumberCase {
  VARTYPE from;
  double number;
  std::u16string_view text;
  VARTYPE to;
  HRESULT hr;
  double expected;
};

TEST(VariantTest, ConvertsToNumbersWithWindowsRoundingAndErrors) {
  const NumberCase cases[] = {
      {VT_BSTR, 0, u" 12 ", VT_I2, S_OK, 12},
      {VT_BSTR, 0, u"-7", VT_I4, S_OK, -7},
      {VT_BSTR, 0, u"2.5", VT_I2, S_OK, 2},   // half to even
      {VT_BSTR, 0, u"3.5", VT_I2, S_OK, 4},
      {VT_BSTR, 0, u"1e3", VT_I4, S_OK, 1000},
      {VT_BSTR, 0, u"1.25", VT_R8, S_OK, 1.25},
      {VT_BSTR, 0, u"", VT_I2, DISP_E_TYPEMISMATCH, 0},
      {VT_BSTR, 0, u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {VT_BSTR, 0, u"40000", VT_I2, DISP_E_OVERFLOW, 0},
      {VT_BSTR, 0, u"True", VT_BOOL, S_OK, -1},
      {VT_BSTR, 0, u"false", VT_BOOL, S_OK, 0},
      {VT_BSTR, 0, u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      {VT_I4, 70000, u"", VT_I2, DISP_E_OVERFLOW, 0},
      {VT_I4, -32768, u"", VT_I2, S_OK, -32768},
      {VT_R8, -1.5, u"", VT_I4, S_OK, -2},
      {VT_R8, 1e300, u"", VT_I4, DISP_E_OVERFLOW, 0},
      {VT_BOOL, 1, u"", VT_I2, S_OK, -1},
      {VT_I2, 3, u"", VT_BOOL, S_OK, -1},
      {VT_EMPTY, 0, u"", VT_I2, S_OK, 0},
      {VT_EMPTY, 0, u"", VT_BOOL, S_OK, 0},
      {VT_NULL, 0, u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {VT_NULL, 0, u"", VT_BSTR, DISP_E_TYPEMISMATCH, 0},
  };
  for (const NumberCase& c : cases) {
    Variant source = Make(c.from, c.number, c.text);
    Variant converted = Variant::FromGbk("untouched on failure");
    HRESULT hr = VariantChangeType(converted.get(), source.get(), 0, c.to);
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " vt " + std::to_string(c.from));
    ASSERT_EQ(hr, c.hr);
    if (FAILED(hr)) {
      EXPECT_EQ(converted.vt(), VT_BSTR);
      continue;
    }
    ASSERT_EQ(converted.vt(), c.to);
    double value = c.to == VT_I2 ? converted->iVal
                   : c.to == VT_I4 ? converted->lVal
                   : c.to == VT_BOOL ? converted->boolVal
                                     : converted->dblVal;
    EXPECT_EQ(value, c.expected);
  }
}

TEST(VariantTest, ReadsThroughReferencesAndObjects) {
  Variant target = Variant::FromGbk("17");
  Variant reference;
  reference.SetReference(target.get());
  EXPECT_EQ(ReadI2(*reference), 17);
  EXPECT_EQ(ReadGbk(*reference), "17");
  EXPECT_EQ(target.vt(), VT_BSTR);  // a read converts a copy

  SHORT number = 9;
  VARIANT short_reference;
  short_reference.vt = VT_BYREF | VT_I2;
  short_reference.piVal = &number;
  EXPECT_EQ(ReadGbk(short_reference), "9");

  ValueObject object;
  VARIANT dispatch;
  dispatch.vt = VT_DISPATCH;
  dispatch.pdispVal = &object;
  EXPECT_EQ(ReadI4(dispatch), 42);
  EXPECT_EQ(object.references, 1u);
  Variant null_value;
  null_value->vt = VT_NULL;
  EXPECT_EQ(ReadGbk(*null_value), "");
  EXPECT_EQ(ReadI2(*Variant::FromGbk("abc")), 0);
}

TEST(VariantTest, CopyAndClearOwnWhatTheyShould) {
  ValueObject object;
  Variant original;
  original->vt = VT_DISPATCH;
  original->pdispVal = &object;
  object.AddRef();
  {
    Variant copy;
    ASSERT_EQ(VariantCopy(copy.get(), original.get()), S_OK);
    EXPECT_EQ(object.references, 3u);
  }
  EXPECT_EQ(object.references, 2u);
  original.Clear();
  EXPECT_EQ(object.references, 1u);

  Variant text = Variant::FromGbk("abc");
  Variant copy;
  ASSERT_EQ(VariantCopy(copy.get(), text.get()), S_OK);
  EXPECT_NE(copy->bstrVal, text->bstrVal);
  Variant reference;
  reference.SetReference(text.get());
  Variant value;
  ASSERT_EQ(VariantCopyInd(value.get(), reference.get()), S_OK);
  EXPECT_EQ(value.vt(), VT_BSTR);
  EXPECT_NE(value->bstrVal, text->bstrVal);

  VARIANT bad;
  bad.vt = 0x0FFE;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  Variant converted;
  EXPECT_EQ(VariantChangeType(converted.get(), text.get(), 0, VT_DATE), DISP_E_BADVARTYPE);
}

}  // namespace
}  // namespace plat
