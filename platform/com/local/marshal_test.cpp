// The generic marshaller without processes: values through their encoding, and whole calls
// encoded by the client side, served by an in-process object and applied back, including
// replies cut at every byte (which must change none of the caller's values).
#include "platform/com/local/marshal_call.h"

#include <gtest/gtest.h>

#include "platform/com/dispatch_impl.h"
#include "platform/com/interface_table.h"
#include "platform/com/local/marshal_value.h"

namespace plat {
namespace {

// Encodes value and decodes it into a fresh VARIANT. ok is true only when WriteVariant succeeds,
// ReadVariant succeeds and the reader ends exactly at the end of the bytes, so trailing bytes
// count as a failure. The caller owns the returned VARIANT. It is VT_EMPTY when writing failed.
VARIANT RoundTrip(const VARIANT& value, bool* ok) {
  wire::ByteWriter writer;
  *ok = SUCCEEDED(WriteVariant(writer, value));
  VARIANT back;
  VariantInit(&back);
  if (*ok) {
    wire::ByteReader reader(writer.bytes());
    *ok = ReadVariant(reader, &back) && reader.at_end();
  }
  return back;
}

TEST(MarshalValueTest, ValuesCrossAsTheyWere) {
  std::vector<Variant> values;
  values.emplace_back();
  Variant null_value;
  null_value->vt = VT_NULL;
  values.push_back(std::move(null_value));
  values.emplace_back(static_cast<SHORT>(-2));
  values.emplace_back(static_cast<LONG>(-123456789));
  values.emplace_back(3.25);
  values.push_back(Variant::FromBool(true));
  // Three units with a zero unit in the middle. Text crosses by its length, so the unit after the
  // zero must come back too.
  values.emplace_back(std::u16string_view(u"\u4E2D\0x", 3));
  Variant null_text;
  null_text->vt = VT_BSTR;
  // A null BSTR differs from an empty one. The encoding's presence flag is what brings it back as
  // null.
  null_text->bstrVal = nullptr;
  values.push_back(std::move(null_text));
  for (const Variant& value : values) {
    bool ok = false;
    Variant back;
    *back = RoundTrip(*value, &ok);
    ASSERT_TRUE(ok) << value.vt();
    EXPECT_EQ(back.vt(), value.vt());
    if (value.vt() == VT_BSTR) {
      // WriteBstr writes a length of 0 for a null BSTR, so BstrView yields no units for null just
      // as for empty text. Nullness is therefore compared on its own, before the units.
      EXPECT_EQ(back->bstrVal == nullptr, value->bstrVal == nullptr);
      EXPECT_EQ(std::u16string(BstrView(back->bstrVal)), std::u16string(BstrView(value->bstrVal)));
    } else {
      EXPECT_EQ(back->dblVal, value->dblVal);  // compares the whole scalar union
    }
  }
}

// A VT_BYREF|VT_VARIANT is written as the tag and value of its target, so it comes back as a plain
// VT_I4 holding 9, with no reference left.
TEST(MarshalValueTest, ReferencesCrossAsTheirValueAndInterfacesNotAtAll) {
  Variant target(static_cast<LONG>(9));
  Variant reference;
  reference.SetReference(target.get());
  bool ok = false;
  Variant back;
  *back = RoundTrip(*reference, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(back.vt(), VT_I4);
  EXPECT_EQ(back->lVal, 9);

  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  object.pdispVal = nullptr;
  wire::ByteWriter writer;
  // WriteVariant's first switch refuses VT_DISPATCH before it writes the tag, so the writer stays
  // empty.
  EXPECT_EQ(WriteVariant(writer, object), DISP_E_BADVARTYPE);
  EXPECT_TRUE(writer.bytes().empty());
}

TEST(MarshalValueTest, TruncatedOrForeignEncodingsAreRefused) {
  wire::ByteWriter writer;
  Variant text(std::u16string_view(u"abc"));
  ASSERT_EQ(WriteVariant(writer, *text), S_OK);
  const std::vector<std::uint8_t>& bytes = writer.bytes();
  // For "abc" the encoding is a 2-byte tag, a 1-byte presence flag, a 4-byte length and three
  // 2-byte units: 13 bytes in all. Every cut from 0 to 12 must be refused. Cut 7, for example,
  // keeps the whole header but no units, and leaves back as VT_EMPTY.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    wire::ByteReader reader(bytes.data(), cut);
    Variant back;
    EXPECT_FALSE(ReadVariant(reader, back.get())) << cut;
    EXPECT_EQ(back.vt(), VT_EMPTY);
  }
  // The first tag has no case in ReadVariant. The second has the flag byte 2, which fails the
  // present > 1 check. The third declares more units than the bytes that follow, and is refused
  // before any string is allocated.
  const std::vector<std::uint8_t> foreign[] = {
      {VT_DISPATCH, 0},                       // interfaces never cross
      {VT_BSTR, 0, 2, 0, 0, 0, 0},            // "null" with a length
      {VT_BSTR, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F} // a length far past the payload
  };
  for (const std::vector<std::uint8_t>& encoding : foreign) {
    wire::ByteReader reader(encoding);
    Variant back;
    EXPECT_FALSE(ReadVariant(reader, back.get()));
  }
}

// An in-process object whose methods show what the server side of a call sees.
const IID kIidProbe = GuidLiteral("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}");

class IProbe : public IDispatch {
 public:
  virtual HRESULT Swap(VARIANT* in_out, VARIANT* out, VARIANT in, VARIANT* result) = 0;
};

// AddRef and Release always return 1 and never delete, so a Probe can live on the stack.
// QueryInterface answers no interface at all.
class Probe : public DispatchImpl<IProbe> {
 public:
  Probe() : DispatchImpl<IProbe>(Table()) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // out_type_seen records what the server handed in as [out]. The old in_out value then goes to
  // out, in goes to in_out, and result becomes VT_I2 7. S_FALSE checks that a success code other
  // than S_OK reaches the caller unchanged.
  HRESULT Swap(VARIANT* in_out, VARIANT* out, VARIANT in, VARIANT* result) override {
    out_type_seen = out->vt;
    VariantCopy(out, in_out);
    VariantCopy(in_out, &in);
    VariantClear(result);
    result->vt = VT_I2;
    result->iVal = 7;
    return S_FALSE;
  }
  // Built once, on first use. The parameter directions are given in the order Swap declares them:
  // in_out, out, in, then the retval.
  static const DispatchTable& Table() {
    static const DispatchTable table =
        InterfaceTable<IProbe>(kIidProbe, "IProbe")
            .Method<&IProbe::Swap>(1, "Swap", InOut("in_out"), Out("out"), In("in"),
                                   Retval("result"))
            .Build();
    return table;
  }
  // 0xFFFF means Swap was never called.
  VARTYPE out_type_seen = 0xFFFF;
};

// DISPPARAMS lists arguments last-first, so rgvarg[2] is Swap's first parameter. in_out and out
// are passed as references to the fixture's own Variants, so the reply's values land there, while
// in is passed by value.
struct CallFixture {
  Variant in_out{std::u16string_view(u"client")};
  Variant out{static_cast<LONG>(5)};
  Variant in{static_cast<SHORT>(3)};
  Variant in_out_ref;
  Variant out_ref;
  VARIANT rgvarg[3];
  DISPPARAMS params;
  CallFixture() {
    in_out_ref.SetReference(in_out.get());
    out_ref.SetReference(out.get());
    // A plain struct copy. rgvarg only borrows what the reference Variants point to.
    rgvarg[2] = *in_out_ref;
    rgvarg[1] = *out_ref;
    rgvarg[0] = *in;
    params = DISPPARAMS{rgvarg, nullptr, 3, 0};
  }
};

// The client side works from a copy that went through WriteTypeDescription and
// ReadTypeDescription, while the server uses the original, so the encoded description must carry
// all the directions.
TEST(MarshalCallTest, DirectionsFollowTheDescription) {
  const TypeDescription& description = Probe::Table().description;
  wire::ByteWriter described;
  WriteTypeDescription(described, description);
  TypeDescription copy;
  wire::ByteReader reader(described.bytes());
  ASSERT_TRUE(ReadTypeDescription(reader, &copy));

  CallFixture call;
  std::vector<std::uint8_t> request;
  ASSERT_EQ(EncodeInvokeRequest(copy, 1, DISPATCH_METHOD, &call.params, &request, nullptr), S_OK);
  Probe probe;
  std::vector<std::uint8_t> reply;
  ASSERT_TRUE(ServeInvokeRequest(&probe, description, request, &reply));
  EXPECT_EQ(probe.out_type_seen, VT_EMPTY);  // [out] starts empty in the server
  Variant result;
  EXPECT_EQ(ApplyInvokeReply(copy, 1, DISPATCH_METHOD, &call.params, reply, result.get(), nullptr,
                             nullptr),
            S_FALSE);
  // in_out now holds in's VT_I2 3, and out holds the text that in_out had.
  EXPECT_EQ(call.in_out.vt(), VT_I2);
  EXPECT_EQ(call.in_out->iVal, 3);
  EXPECT_EQ(std::u16string(BstrView(call.out->bstrVal)), u"client");
  EXPECT_EQ(result.vt(), VT_I2);
  EXPECT_EQ(result->iVal, 7);

  // A reply cut anywhere, or with a byte too many, leaves every caller value as it was.
  CallFixture untouched;
  // cut runs through reply.size() inclusive. The last pass sends the whole reply plus one extra
  // byte, which must be refused as well.
  for (std::size_t cut = 0; cut <= reply.size(); ++cut) {
    std::vector<std::uint8_t> damaged(reply.begin(), reply.begin() + static_cast<long>(cut));
    if (cut == reply.size()) {
      damaged.push_back(0);
    }
    EXPECT_EQ(ApplyInvokeReply(copy, 1, DISPATCH_METHOD, &untouched.params, damaged,
                               result.get(), nullptr, nullptr),
              RPC_E_DISCONNECTED)
        << cut;
    EXPECT_EQ(std::u16string(BstrView(untouched.in_out->bstrVal)), u"client");
    EXPECT_EQ(untouched.out->lVal, 5);
  }
  // A request cut anywhere is refused by the server without calling the object.
  for (std::size_t cut = 0; cut < request.size(); ++cut) {
    std::vector<std::uint8_t> damaged(request.begin(), request.begin() + static_cast<long>(cut));
    Probe fresh;
    EXPECT_FALSE(ServeInvokeRequest(&fresh, description, damaged, &reply)) << cut;
    EXPECT_EQ(fresh.out_type_seen, 0xFFFF);
  }
}

TEST(MarshalCallTest, BadCallsAreRefusedBeforeSending) {
  const TypeDescription& description = Probe::Table().description;
  CallFixture call;
  std::vector<std::uint8_t> request;
  // Two arguments where the description has three.
  DISPPARAMS two{call.rgvarg, nullptr, 2, 0};
  EXPECT_EQ(EncodeInvokeRequest(description, 1, DISPATCH_METHOD, &two, &request, nullptr),
            DISP_E_BADPARAMCOUNT);
  // DISPID 2 is not in the table.
  EXPECT_EQ(EncodeInvokeRequest(description, 2, DISPATCH_METHOD, &call.params, &request, nullptr),
            DISP_E_MEMBERNOTFOUND);
  DISPID named = 0;
  // One named argument.
  DISPPARAMS with_name{call.rgvarg, &named, 3, 1};
  EXPECT_EQ(EncodeInvokeRequest(description, 1, DISPATCH_METHOD, &with_name, &request, nullptr),
            DISP_E_NONAMEDARGS);
  // rgvarg[0] is the last parameter, in. An interface pointer cannot cross, and argument_error
  // reports its rgvarg index, 0.
  call.rgvarg[0].vt = VT_UNKNOWN;
  call.rgvarg[0].punkVal = nullptr;
  UINT argument_error = 99;
  EXPECT_EQ(EncodeInvokeRequest(description, 1, DISPATCH_METHOD, &call.params, &request,
                                &argument_error),
            DISP_E_BADVARTYPE);
  EXPECT_EQ(argument_error, 0u);
  // None of the refused calls left bytes in request.
  EXPECT_TRUE(request.empty());
}

}  // namespace
}  // namespace plat
