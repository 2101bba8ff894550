// Request and reply encoding of IDispatch calls to a local server.
//
// Request: dispid (i32), flags (u16), argument count (u32), then per argument in declaration
// order its direction (u8) and, for [in] and [in,out], its value.
// Reply: HRESULT (i32), argument error (u32), exception flag (u8) [code (u16), scode (i32),
// source, description], result value, count (u32) and the values of the [out] and [in,out]
// arguments in declaration order.
#include "platform/com/local/marshal_call.h"

#include <memory>
#include <utility>

#include "platform/com/local/marshal_value.h"

namespace plat {
namespace {

// More parameters than any automation method has; a count above it is a broken peer.
constexpr std::uint32_t kMaxParams = 64;
// Counts and string lengths read from the peer are bounded before anything is allocated for them.
// kMaxNameBytes applies to every string read through ReadString.
constexpr std::uint32_t kMaxMembers = 4096;
constexpr std::uint32_t kMaxNameBytes = 1024;

// A [retval] has no slot in DISPPARAMS and returns as the call's result. Every other direction
// takes one slot, so slot indices count passed parameters only.
bool IsPassed(ParamDirection direction) { return direction != ParamDirection::Retval; }
bool GoesIn(ParamDirection direction) {
  return direction == ParamDirection::In || direction == ParamDirection::InOut;
}
bool ComesBack(ParamDirection direction) {
  return direction == ParamDirection::Out || direction == ParamDirection::InOut;
}

// The length is a u32, followed by the raw bytes with no terminator. ReadString mirrors this.
void WriteString(wire::ByteWriter& writer, const std::string& text) {
  writer.U32(static_cast<std::uint32_t>(text.size()));
  writer.Bytes(text.data(), text.size());
}

// The length is checked against the limit and against the bytes left before resizing, so a bogus
// length never allocates.
bool ReadString(wire::ByteReader& reader, std::string* text) {
  std::uint32_t length = reader.U32();
  if (length > kMaxNameBytes || !reader.CanRead(length, 1)) {
    return false;
  }
  text->resize(length);
  return reader.Bytes(text->data(), length);
}

// The VARIANT only borrows text and is never cleared, so the string stays the caller's.
void WriteBstrValue(wire::ByteWriter& writer, BSTR text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = text;
  static_cast<void>(WriteVariant(writer, value));
}

// On success the caller owns the returned BSTR. *ok is only ever set to false, so one flag can
// collect the outcome of several reads.
BSTR ReadBstrValue(wire::ByteReader& reader, bool* ok) {
  VARIANT value;
  if (!ReadVariant(reader, &value) || value.vt != VT_BSTR) {
    VariantClear(&value);
    *ok = false;
    return nullptr;
  }
  return value.bstrVal;
}

// The arguments of a call in declaration order: rgvarg holds them last first.
VARIANT* ArgumentSlot(const DISPPARAMS* params, std::size_t declaration_index) {
  // Example: with cArgs 3, declaration index 0 is rgvarg[2]. params must be non-null and the index
  // below cArgs, which CheckArguments ensures.
  return &params->rgvarg[params->cArgs - 1 - declaration_index];
}

// A null params passes only for a member without arguments. The one named argument allowed is a
// single DISPID_PROPERTYPUT on a put.
HRESULT CheckArguments(const MemberDescription& member, WORD flags, const DISPPARAMS* params) {
  if (params == nullptr) {
    return member.ArgumentCount() == 0 ? S_OK : DISP_E_BADPARAMCOUNT;
  }
  bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (params->cNamedArgs > 0) {
    bool put_value = put && params->cNamedArgs == 1 && params->rgdispidNamedArgs != nullptr &&
                     params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    if (!put_value) {
      return DISP_E_NONAMEDARGS;
    }
  }
  if (params->cArgs != member.ArgumentCount()) {
    return DISP_E_BADPARAMCOUNT;
  }
  if (params->cArgs > 0 && params->rgvarg == nullptr) {
    return E_POINTER;
  }
  return S_OK;
}

// One argument as the server's object receives it: storage owns the value; passed is what goes
// into DISPPARAMS (the value itself for [in], a reference to storage otherwise).
struct ServerArgument {
  Variant storage;
  VARIANT passed;
};

// Prepares an [out] or [in,out] argument of declared type (with VT_BYREF).
HRESULT PrepareReference(ServerArgument& argument, VARTYPE declared) {
  // If the declared type lacks VT_BYREF or has base VT_VARIANT, the object gets a reference to the
  // whole storage VARIANT and may write any type there. Otherwise storage is coerced in place to
  // the base type, and the object gets a typed reference into its union. Example: declared
  // VT_I4|VT_BYREF with an incoming VT_I2 of 7 becomes VT_I4 7 passed as VT_I4|VT_BYREF.
  VARTYPE base = static_cast<VARTYPE>(declared & ~VT_BYREF);
  VariantInit(&argument.passed);
  if (base == VT_VARIANT || (declared & VT_BYREF) == 0) {
    argument.passed.vt = VT_BYREF | VT_VARIANT;
    argument.passed.pvarVal = argument.storage.get();
    return S_OK;
  }
  // An [out] argument arrives without a value, so its storage is still empty here.
  if (argument.storage.vt() == VT_EMPTY) {
    argument.storage->vt = base;  // a zero value of the declared type; a null BSTR for text
    argument.storage->dblVal = 0;
    argument.storage->bstrVal = nullptr;
  } else {
    // A failed coercion becomes the call's result; ReadServedArguments records which argument
    // failed.
    HRESULT hr = VariantChangeType(argument.storage.get(), argument.storage.get(), 0, base);
    if (FAILED(hr)) {
      return hr;
    }
  }
  argument.passed.vt = static_cast<VARTYPE>(base | VT_BYREF);
  argument.passed.byref = &argument.storage->bstrVal;  // the union's address, whatever the type
  return S_OK;
}

// Exception strings are written only when exception is given. A result that cannot be encoded
// falls back to an empty VARIANT, because ApplyInvokeReply reads a value at this position.
void WriteReply(wire::ByteWriter& writer, HRESULT hr, UINT argument_error,
                const EXCEPINFO* exception, const VARIANT& result) {
  writer.U32(static_cast<std::uint32_t>(hr));
  writer.U32(argument_error);
  writer.U8(exception != nullptr ? 1 : 0);
  if (exception != nullptr) {
    writer.U16(exception->wCode);
    writer.U32(static_cast<std::uint32_t>(exception->scode));
    WriteBstrValue(writer, exception->bstrSource);
    WriteBstrValue(writer, exception->bstrDescription);
  }
  if (FAILED(WriteVariant(writer, result))) {
    Variant empty;
    static_cast<void>(WriteVariant(writer, *empty));
  }
}

}  // namespace

void WriteGuid(wire::ByteWriter& writer, const GUID& guid) {
  writer.U32(guid.Data1);
  writer.U16(guid.Data2);
  writer.U16(guid.Data3);
  writer.Bytes(guid.Data4, sizeof(guid.Data4));
}

// Read failures are left in the reader's state. ReadTypeDescription checks that state after the
// member count.
GUID ReadGuid(wire::ByteReader& reader) {
  GUID guid = GUID_NULL;
  guid.Data1 = reader.U32();
  guid.Data2 = reader.U16();
  guid.Data3 = reader.U16();
  reader.Bytes(guid.Data4, sizeof(guid.Data4));
  return guid;
}

// The field order here must match ReadTypeDescription exactly: header, then per member its dispid,
// name, kind, result type and parameters.
void WriteTypeDescription(wire::ByteWriter& writer, const TypeDescription& description) {
  WriteGuid(writer, description.iid);
  WriteString(writer, description.name);
  writer.U8(description.dual ? 1 : 0);
  writer.U32(static_cast<std::uint32_t>(description.members.size()));
  for (const MemberDescription& member : description.members) {
    writer.U32(static_cast<std::uint32_t>(member.dispid));
    WriteString(writer, member.name);
    writer.U8(static_cast<std::uint8_t>(member.kind));
    writer.U16(member.result_type);
    writer.U32(static_cast<std::uint32_t>(member.params.size()));
    for (const ParamDescription& param : member.params) {
      WriteString(writer, param.name);
      writer.U16(param.type);
      writer.U8(static_cast<std::uint8_t>(param.direction));
    }
  }
}

bool ReadTypeDescription(wire::ByteReader& reader, TypeDescription* description) {
  description->iid = ReadGuid(reader);
  if (!ReadString(reader, &description->name)) {
    return false;
  }
  description->dual = reader.U8() != 0;
  std::uint32_t member_count = reader.U32();
  if (member_count > kMaxMembers || !reader.ok()) {
    return false;
  }
  description->members.clear();
  for (std::uint32_t i = 0; i < member_count; ++i) {
    MemberDescription member;
    member.dispid = static_cast<DISPID>(reader.U32());
    if (!ReadString(reader, &member.name)) {
      return false;
    }
    std::uint8_t kind = reader.U8();
    member.result_type = reader.U16();
    std::uint32_t param_count = reader.U32();
    // The kind byte is range-checked before the cast, so no out-of-range MemberKind is ever
    // stored. The same holds for direction below.
    if (kind > static_cast<std::uint8_t>(MemberKind::PropertyPut) || param_count > kMaxParams) {
      return false;
    }
    member.kind = static_cast<MemberKind>(kind);
    for (std::uint32_t p = 0; p < param_count; ++p) {
      ParamDescription param;
      if (!ReadString(reader, &param.name)) {
        return false;
      }
      param.type = reader.U16();
      std::uint8_t direction = reader.U8();
      if (direction > static_cast<std::uint8_t>(ParamDirection::Retval)) {
        return false;
      }
      param.direction = static_cast<ParamDirection>(direction);
      member.params.push_back(param);
    }
    description->members.push_back(member);
  }
  // Single U8 and U16 reads are not checked one by one, so a read past the end shows up here.
  return reader.ok();
}

// Put flags select only a PropertyPut. Otherwise a method is tried before a getter, so flags of
// DISPATCH_METHOD|DISPATCH_PROPERTYGET find the method when both exist. Flags with none of these
// bits find nothing.
const MemberDescription* FindCalledMember(const TypeDescription& description, DISPID dispid,
                                          WORD flags) {
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
    return description.Find(dispid, MemberKind::PropertyPut);
  }
  const MemberDescription* member = nullptr;
  if ((flags & DISPATCH_METHOD) != 0) {
    member = description.Find(dispid, MemberKind::Method);
  }
  if (member == nullptr && (flags & DISPATCH_PROPERTYGET) != 0) {
    member = description.Find(dispid, MemberKind::PropertyGet);
  }
  return member;
}

// Member lookup and the argument checks come before any byte is written. Each passed parameter
// gets its direction byte, and only [in] and [in,out] also get a value. index counts passed
// parameters, so it matches ArgumentSlot.
HRESULT EncodeInvokeRequest(const TypeDescription& description, DISPID dispid, WORD flags,
                            const DISPPARAMS* params, std::vector<std::uint8_t>* payload,
                            UINT* argument_error, std::vector<wire::ExternalRun>* runs) {
  const MemberDescription* member = FindCalledMember(description, dispid, flags);
  if (member == nullptr) {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT hr = CheckArguments(*member, flags, params);
  if (FAILED(hr)) {
    return hr;
  }
  wire::ByteWriter writer(std::move(*payload), runs);
  writer.U32(static_cast<std::uint32_t>(dispid));
  writer.U16(flags);
  // The server compares this count with its own member's ArgumentCount and drops the request on a
  // mismatch.
  writer.U32(static_cast<std::uint32_t>(member->ArgumentCount()));
  std::size_t index = 0;
  for (const ParamDescription& param : member->params) {
    if (!IsPassed(param.direction)) {
      continue;
    }
    writer.U8(static_cast<std::uint8_t>(param.direction));
    if (GoesIn(param.direction)) {
      hr = WriteVariant(writer, *ArgumentSlot(params, index));
      if (FAILED(hr)) {
        if (argument_error != nullptr) {
          *argument_error = static_cast<UINT>(params->cArgs - 1 - index);
        }
        return hr;
      }
    }
    ++index;
  }
  *payload = std::move(writer.bytes());
  return S_OK;
}

HRESULT ApplyInvokeReply(const TypeDescription& description, DISPID dispid, WORD flags,
                         DISPPARAMS* params, const std::vector<std::uint8_t>& reply,
                         VARIANT* result, EXCEPINFO* exception, UINT* argument_error) {
  // The same lookup as in encoding. Failing here means the description no longer fits the call, so
  // it is treated like a broken reply.
  const MemberDescription* member = FindCalledMember(description, dispid, flags);
  if (member == nullptr) {
    return RPC_E_DISCONNECTED;
  }
  wire::ByteReader reader(reply);
  HRESULT hr = static_cast<HRESULT>(reader.U32());
  UINT server_argument_error = reader.U32();
  std::uint8_t has_exception = reader.U8();
  // The exception flag may only be 0 or 1; any other byte means the stream is out of step.
  if (!reader.ok() || has_exception > 1) {
    return RPC_E_DISCONNECTED;
  }
  bool ok = true;
  if (has_exception == 1) {
    WORD code = reader.U16();
    SCODE scode = static_cast<SCODE>(reader.U32());
    Bstr source = Bstr::Attached(ReadBstrValue(reader, &ok));
    Bstr text = Bstr::Attached(ReadBstrValue(reader, &ok));
    // The EXCEPINFO is filled only when both strings were read, and the strings then belong to the
    // caller. Otherwise the Bstr wrappers release them.
    if (exception != nullptr && ok) {
      *exception = EXCEPINFO{};
      exception->wCode = code;
      exception->scode = scode;
      exception->bstrSource = source.Detach();
      exception->bstrDescription = text.Detach();
    }
  }
  Variant returned;
  ok = ok && ReadVariant(reader, returned.get());
  std::uint32_t out_count = reader.U32();
  if (!ok || !reader.ok()) {
    return RPC_E_DISCONNECTED;
  }
  // Read every value before touching the caller's arguments, so a broken reply changes nothing.
  std::vector<Variant> values(out_count <= kMaxParams ? out_count : 0);
  std::size_t expected = 0;
  for (const ParamDescription& param : member->params) {
    expected += ComesBack(param.direction) ? 1 : 0;
  }
  if (out_count != expected) {
    return RPC_E_DISCONNECTED;
  }
  for (Variant& value : values) {
    if (!ReadVariant(reader, value.get())) {
      return RPC_E_DISCONNECTED;
    }
  }
  // Trailing bytes mean the reply was built for a different call.
  if (!reader.at_end()) {
    return RPC_E_DISCONNECTED;
  }
  // Passed parameters are walked as in encoding. Each [out] or [in,out] slot takes the next value
  // read, in declaration order.
  std::size_t index = 0;
  std::size_t next_value = 0;
  for (const ParamDescription& param : member->params) {
    if (!IsPassed(param.direction)) {
      continue;
    }
    if (ComesBack(param.direction)) {
      static_cast<void>(StoreVariant(ArgumentSlot(params, index), std::move(values[next_value])));
      ++next_value;
    }
    ++index;
  }
  if (result != nullptr) {
    // Clearing first releases whatever the caller's result held; Detach then hands over ownership
    // of the returned value.
    VariantClear(result);
    *result = returned.Detach();
  }
  // Only these two results give the index a meaning; otherwise *argument_error is left as it was.
  if (argument_error != nullptr && (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND)) {
    *argument_error = server_argument_error;
  }
  return hr;
}

namespace {

// A request's arguments as the server holds them while the object runs: in declaration order,
// with the parameters they were passed for.
struct ServedCall {
  // arguments and params run in parallel: entry i of each refers to the same passed parameter.
  // params points into the member's description, which must outlive the call.
  std::vector<std::unique_ptr<ServerArgument>> arguments;
  std::vector<const ParamDescription*> params;
  // The first [out] argument that could not be prepared fails the call before Invoke.
  HRESULT prepared = S_OK;
  // The index is in DISPPARAMS order. It goes to Invoke as its argument-error pointer and back to
  // the client in the reply.
  UINT argument_error = 0;
};

// Reads the passed arguments of member; false for a request that does not fit it.
bool ReadServedArguments(wire::ByteReader& reader, const MemberDescription& member,
                         ServedCall* call) {
  // Passed parameters are collected first, because their total is needed to turn a declaration
  // index into a DISPPARAMS index.
  for (const ParamDescription& param : member.params) {
    if (IsPassed(param.direction)) {
      call->params.push_back(&param);
    }
  }
  for (std::size_t i = 0; i < call->params.size(); ++i) {
    const ParamDescription& param = *call->params[i];
    auto argument = std::make_unique<ServerArgument>();
    std::uint8_t direction = reader.U8();
    // The direction byte must equal the declared one; any difference means the client's
    // description differs from this one.
    if (!reader.ok() || direction != static_cast<std::uint8_t>(param.direction)) {
      return false;
    }
    if (GoesIn(param.direction) && !ReadVariant(reader, argument->storage.get())) {
      return false;
    }
    if (param.direction == ParamDirection::In) {
      argument->passed = *argument->storage;  // the object reads its copy; storage frees it
    } else if (SUCCEEDED(call->prepared)) {
      call->prepared = PrepareReference(*argument, param.type);
      if (FAILED(call->prepared)) {
        call->argument_error = static_cast<UINT>(call->params.size() - 1 - i);
      }
    }
    call->arguments.push_back(std::move(argument));
  }
  return reader.at_end();
}

// Calls the object with the arguments in DISPPARAMS order (last first).
HRESULT InvokeServed(IDispatch* object, const MemberDescription& member, DISPID dispid,
                     WORD flags, ServedCall& call, Variant* result, EXCEPINFO* exception) {
  if (FAILED(call.prepared)) {
    return call.prepared;
  }
  const std::size_t count = call.arguments.size();
  std::vector<VARIANTARG> rgvarg(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Declared arguments a, b, c become rgvarg [c, b, a].
    rgvarg[count - 1 - i] = call.arguments[i]->passed;
  }
  DISPID put_name = DISPID_PROPERTYPUT;
  const bool put = member.kind == MemberKind::PropertyPut;
  // A put passes its value as the one named argument DISPID_PROPERTYPUT. put_name lives until
  // Invoke returns.
  DISPPARAMS params{rgvarg.empty() ? nullptr : rgvarg.data(), put ? &put_name : nullptr,
                    static_cast<UINT>(count), put ? 1u : 0u};
  return object->Invoke(dispid, GUID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                        member.RetvalIndex() >= 0 ? result->get() : nullptr, exception,
                        &call.argument_error);
}

// The [out] and [in,out] arguments' values after the call, counted first.
void WriteServedOutputs(wire::ByteWriter& writer, const ServedCall& call) {
  // The count comes first, so the client can check it against its expected count before reading
  // any values.
  std::uint32_t out_count = 0;
  for (const ParamDescription* param : call.params) {
    out_count += ComesBack(param->direction) ? 1 : 0;
  }
  writer.U32(out_count);
  for (std::size_t i = 0; i < call.params.size(); ++i) {
    if (!ComesBack(call.params[i]->direction)) {
      continue;
    }
    // call.arguments[i] belongs to call.params[i]. Its storage holds whatever the object wrote
    // through the reference.
    if (FAILED(WriteVariant(writer, *call.arguments[i]->storage))) {
      // The object left a value that cannot cross (an interface, say): the caller gets empty.
      Variant empty;
      static_cast<void>(WriteVariant(writer, *empty));
    }
  }
}

}  // namespace

// The steps are: header, member lookup, arguments, Invoke, reply header, then outputs. This is the
// order ApplyInvokeReply reads them in.
bool ServeInvokeRequest(IDispatch* object, const TypeDescription& description,
                        const std::vector<std::uint8_t>& request,
                        std::vector<std::uint8_t>* reply) {
  wire::ByteReader reader(request);
  DISPID dispid = static_cast<DISPID>(reader.U32());
  WORD flags = reader.U16();
  std::uint32_t count = reader.U32();
  // The argument count is bounded before the member is looked up or anything is allocated.
  if (!reader.ok() || count > kMaxParams) {
    return false;
  }
  wire::ByteWriter writer(std::move(*reply));
  const MemberDescription* member = FindCalledMember(description, dispid, flags);
  if (member == nullptr || member->ArgumentCount() != count) {
    // The client checked the call against its copy of this description, so a mismatch is a
    // broken or foreign peer.
    return false;
  }
  ServedCall call;
  if (!ReadServedArguments(reader, *member, &call)) {
    return false;
  }
  Variant result;
  EXCEPINFO exception{};
  HRESULT hr = InvokeServed(object, *member, dispid, flags, call, &result, &exception);
  // Exception details go out only for DISP_E_EXCEPTION, the one result for which the object fills
  // the EXCEPINFO.
  WriteReply(writer, hr, call.argument_error, hr == DISP_E_EXCEPTION ? &exception : nullptr,
             *result);
  // The strings were copied into the reply, or never sent, so they are freed here either way.
  // SysFreeString accepts null for fields the object left unset.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  WriteServedOutputs(writer, call);
  *reply = std::move(writer.bytes());
  return true;
}

}  // namespace plat
