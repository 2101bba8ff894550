// IDispatch over a type description, driven the way script engines drive it: names looked up
// without regard to case, arguments in reverse order, values where references are declared,
// references to the caller's variables, the named put value, and every DISP_E_* refusal.
#include "platform/com/dispatch_impl.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/com/interface_table.h"

namespace plat {
namespace {

constexpr IID IID_ISample = GuidLiteral("{6B1C8E5A-2F43-4C2B-9D7E-11A2B3C4D5E6}");

class ISample : public IDispatch {
 public:
  virtual HRESULT Echo(BSTR text, BSTR* result) = 0;
  virtual HRESULT Add(SHORT a, LONG b, LONG* sum) = 0;
  virtual HRESULT Fill(VARIANT* text, VARIANT* counter, VARIANT* ret) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT Fail() = 0;
  virtual HRESULT Denied() = 0;
  virtual HRESULT Swap(BSTR* text) = 0;
};

const DispatchTable& SampleTable() {
  static const DispatchTable table =
      InterfaceTable<ISample>(IID_ISample, "ISample")
          .Method<&ISample::Echo>(1, "Echo", In<VT_BSTR>("text"),
                                  Retval<VT_BSTR | VT_BYREF>("result"))
          .Method<&ISample::Add>(2, "Add", In<VT_I2>("a"), In<VT_I4>("b"),
                                 Retval<VT_I4 | VT_BYREF>("sum"))
          .Method<&ISample::Fill>(3, "Fill", Out("text"), InOut("counter"), Retval("ret"))
          .PropertyGet<&ISample::get_Name, VT_BSTR>(4, "Name")
          .PropertyPut<&ISample::put_Name, VT_BSTR>(4, "Name")
          .Method<&ISample::Fail>(5, "Fail")
          .Method<&ISample::Denied>(6, "Denied")
          .Method<&ISample::Swap>(7, "Swap", InOut<VT_BSTR | VT_BYREF>("text"))
          .Build();
  return table;
}

class Sample : public DispatchImpl<ISample> {
 public:
  Sample() : DispatchImpl<ISample>(SampleTable()) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_ISample, this}, {&IID_IDispatch, this}};
    return QueryInterfaceFromTable(entries, 2, iid, object);
  }
  HRESULT Echo(BSTR text, BSTR* result) override {
    *result = text != nullptr ? BstrFromUtf16(BstrView(text)) : nullptr;
    return S_OK;
  }
  HRESULT Add(SHORT a, LONG b, LONG* sum) override {
    *sum = a + b;
    return S_OK;
  }
  HRESULT Fill(VARIANT* text, VARIANT* counter, VARIANT* ret) override {
    VariantClear(text);
    text->vt = VT_BSTR;
    text->bstrVal = BstrFromUtf16(u"filled");
    LONG next = ReadI4(*counter) + 1;
    VariantClear(counter);
    counter->vt = VT_I4;
    counter->lVal = next;
    VariantClear(ret);
    ret->vt = VT_I2;
    ret->iVal = 0;
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override {
    *name = m_name.Copy().Detach();
    return S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    m_name = Bstr(BstrView(name));
    return S_OK;
  }
  HRESULT Fail() override { throw std::runtime_error("broken"); }
  HRESULT Denied() override { return E_ACCESSDENIED; }
  HRESULT Swap(BSTR* text) override {
    std::u16string reversed(BstrView(*text).rbegin(), BstrView(*text).rend());
    SysFreeString(*text);
    *text = BstrFromUtf16(reversed);
    return S_OK;
  }

 private:
  Bstr m_name;
};

class DispatchImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ComObject<Sample>::Create(nullptr, IID_IDispatch, m_object.ReceiveVoid()), S_OK);
  }

  DISPID Id(const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    EXPECT_EQ(m_object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    return id;
  }

  // Calls with arguments given in source order (reversed here, as callers must).
  HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT*> arguments, VARIANT* result,
               UINT* argument_error = nullptr, bool put = false) {
    std::vector<VARIANT> reversed;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
      reversed.push_back(**it);
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), put ? &named : nullptr,
                      static_cast<UINT>(reversed.size()), put ? 1u : 0u};
    HRESULT hr = m_object->Invoke(id, GUID_NULL, 0, flags, &params, result, &m_exception,
                                  argument_error);
    // Arguments passed by value may have received [out] values; copy them back.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      *arguments[i] = reversed[arguments.size() - 1 - i];
    }
    return hr;
  }

  ComPtr<IDispatch> m_object;
  EXCEPINFO m_exception{};
};

TEST_F(DispatchImplTest, FindsNamesWithoutRegardToCase) {
  EXPECT_EQ(Id(u"echo"), 1);
  EXPECT_EQ(Id(u"ADD"), 2);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Add"), const_cast<LPOLESTR>(u"B"),
                      const_cast<LPOLESTR>(u"nope")};
  DISPID ids[3] = {};
  EXPECT_EQ(m_object->GetIDsOfNames(GUID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Missing")};
  EXPECT_EQ(m_object->GetIDsOfNames(GUID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  UINT count = 0;
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(m_object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(m_object->GetTypeInfo(0, 0, info.Receive()), S_OK);
  EXPECT_EQ(info->GetTypeDescription().iid, IID_ISample);
  EXPECT_EQ(m_object->GetTypeInfo(1, 0, info.Receive()), DISP_E_BADINDEX);
}

TEST_F(DispatchImplTest, ConvertsInArgumentsAndTakesThemInReverseOrder) {
  Variant a = Variant::FromGbk("5");
  Variant b(LONG{-2});
  Variant result;
  ASSERT_EQ(Call(2, DISPATCH_METHOD, {a.get(), b.get()}, result.get()), S_OK);
  EXPECT_EQ(result.vt(), VT_I4);
  EXPECT_EQ(result->lVal, 3);
  EXPECT_EQ(a.vt(), VT_BSTR);  // the caller's value is not converted in place

  Variant number(2.5);
  ASSERT_EQ(Call(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {number.get()}, result.get()), S_OK);
  EXPECT_EQ(BstrView(result->bstrVal), u"2.5");

  // A null BSTR stays null for a BSTR parameter: members tell it apart from an empty text.
  Variant null_text;
  null_text->vt = VT_BSTR;
  null_text->bstrVal = nullptr;
  ASSERT_EQ(Call(1, DISPATCH_METHOD, {null_text.get()}, result.get()), S_OK);
  EXPECT_EQ(result.vt(), VT_BSTR);
  EXPECT_EQ(result->bstrVal, nullptr);
}

TEST_F(DispatchImplTest, WritesOutAndInOutArgumentsThroughReferencesAndValues) {
  // VBScript-style: references to the caller's variables.
  Variant text = Variant::FromGbk("old");
  Variant counter(LONG{41});
  Variant text_reference;
  text_reference.SetReference(text.get());
  Variant counter_reference;
  counter_reference.SetReference(counter.get());
  Variant result;
  ASSERT_EQ(Call(3, DISPATCH_METHOD, {text_reference.get(), counter_reference.get()},
                 result.get()),
            S_OK);
  EXPECT_EQ(BstrView(text->bstrVal), u"filled");
  EXPECT_EQ(counter->lVal, 42);
  EXPECT_EQ(result.vt(), VT_I2);

  // JScript-style values: the member works on the argument entries themselves.
  Variant value_text;
  Variant value_counter = Variant::FromGbk("7");
  ASSERT_EQ(Call(3, DISPATCH_METHOD, {value_text.get(), value_counter.get()}, nullptr), S_OK);
  EXPECT_EQ(BstrView(value_text->bstrVal), u"filled");
  EXPECT_EQ(value_counter->lVal, 8);

  // A typed [in,out] BSTR* reached through a VARIANT reference and through a BSTR reference.
  Variant word = Variant::FromGbk("abc");
  Variant word_reference;
  word_reference.SetReference(word.get());
  ASSERT_EQ(Call(7, DISPATCH_METHOD, {word_reference.get()}, nullptr), S_OK);
  EXPECT_EQ(BstrView(word->bstrVal), u"cba");
  BSTR raw = BstrFromUtf16(u"xy");
  VARIANT bstr_reference;
  bstr_reference.vt = VT_BYREF | VT_BSTR;
  bstr_reference.pbstrVal = &raw;
  ASSERT_EQ(Call(7, DISPATCH_METHOD, {&bstr_reference}, nullptr), S_OK);
  EXPECT_EQ(BstrView(raw), u"yx");
  SysFreeString(raw);
}

TEST_F(DispatchImplTest, PutsAndGetsProperties) {
  Variant value = Variant::FromGbk("张三");
  Variant ignored;
  ASSERT_EQ(Call(4, DISPATCH_PROPERTYPUT, {value.get()}, nullptr, nullptr, true), S_OK);
  Variant result;
  ASSERT_EQ(Call(4, DISPATCH_PROPERTYGET, {}, result.get()), S_OK);
  EXPECT_EQ(GbkFromBstr(result->bstrVal), "张三");
  // A put without its named value, and a put to a read-only member.
  EXPECT_EQ(Call(4, DISPATCH_PROPERTYPUT, {value.get()}, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(4, DISPATCH_PROPERTYPUT, {}, nullptr), DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(Call(1, DISPATCH_PROPERTYPUT, {value.get()}, nullptr, nullptr, true),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispatchImplTest, RefusesBadCallsWithTheirCodes) {
  Variant a(LONG{1});
  Variant b(LONG{2});
  Variant c(LONG{3});
  Variant text = Variant::FromGbk("x");
  Variant big(LONG{100000});
  Variant null_value;
  null_value->vt = VT_NULL;
  Variant result;
  UINT argument_error = 99;
  struct Case {
    DISPID id;
    std::vector<VARIANT*> arguments;
    HRESULT expected;
    UINT argument_error;
  };
  const Case cases[] = {
      {2, {a.get()}, DISP_E_BADPARAMCOUNT, 99},
      {2, {a.get(), b.get(), c.get()}, DISP_E_BADPARAMCOUNT, 99},
      {2, {text.get(), b.get()}, DISP_E_TYPEMISMATCH, 1},  // rgvarg index of the first
      {2, {a.get(), null_value.get()}, DISP_E_TYPEMISMATCH, 0},
      {2, {big.get(), b.get()}, DISP_E_OVERFLOW, 1},
      {99, {}, DISP_E_MEMBERNOTFOUND, 99},
      {6, {}, E_ACCESSDENIED, 99},
  };
  for (const Case& item : cases) {
    argument_error = 99;
    EXPECT_EQ(Call(item.id, DISPATCH_METHOD, item.arguments, result.get(), &argument_error),
              item.expected)
        << item.id;
    EXPECT_EQ(argument_error, item.argument_error) << item.id;
  }
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(m_object->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(m_object->Invoke(5, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &m_exception,
                             nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(m_exception.scode, E_FAIL);
  EXPECT_EQ(GbkFromBstr(m_exception.bstrDescription), "broken");
  SysFreeString(m_exception.bstrDescription);
}

}  // namespace
}  // namespace plat
