// Generic marshalling of IDispatch calls, driven by the interface's type description as the
// type-library marshaller is: [in] values are copied to the server, [out] values start empty
// there and replace the caller's value, [in,out] values go both ways, and the [retval] comes
// back as the call's result. No interface has hand-written proxy or stub code.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/type_description.h"
#include "platform/com/unknown.h"
#include "platform/com/local/wire.h"

namespace plat {

// RPC_E_TIMEOUT: the server did not answer before the call's deadline.
constexpr HRESULT kRpcCallTimedOut = MakeHresult(0x8001011Fu);

void WriteGuid(wire::ByteWriter& writer, const GUID& guid);
GUID ReadGuid(wire::ByteReader& reader);

// The description travels with the created object, so a client needs no copy of its own.
void WriteTypeDescription(wire::ByteWriter& writer, const TypeDescription& description);
// false for a malformed description (*description then holds an unspecified partial copy).
bool ReadTypeDescription(wire::ByteReader& reader, TypeDescription* description);

// The member a dispatch call with these flags names, or NULL (DISP_E_MEMBERNOTFOUND).
const MemberDescription* FindCalledMember(const TypeDescription& description, DISPID dispid,
                                          WORD flags);

// Client side: the request payload for Invoke(dispid, flags, params). Checks the arguments
// against the member first: DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_NONAMEDARGS,
// DISP_E_BADVARTYPE (a value that cannot cross, *argument_error naming it); nothing is sent then.
// *payload's old content is dropped, its memory reused (a caller keeps one buffer for its calls).
// runs: when set, long texts of params are not copied into *payload but lent as runs (see
// wire::ExternalRun), so the caller must send the request before params change.
HRESULT EncodeInvokeRequest(const TypeDescription& description, DISPID dispid, WORD flags,
                            const DISPPARAMS* params, std::vector<std::uint8_t>* payload,
                            UINT* argument_error, std::vector<wire::ExternalRun>* runs = nullptr);

// Client side: applies a reply to the caller's arguments ([out] and [in,out] replaced), result
// and exception; returns the server's HRESULT. A reply that does not fit the request is
// RPC_E_DISCONNECTED: the stream can no longer be trusted and the caller drops the connection.
HRESULT ApplyInvokeReply(const TypeDescription& description, DISPID dispid, WORD flags,
                         DISPPARAMS* params, const std::vector<std::uint8_t>& reply,
                         VARIANT* result, EXCEPINFO* exception, UINT* argument_error);

// Server side: decodes a request, calls object->Invoke and encodes the reply. false for a
// malformed request (the caller closes the connection); a call that fails is a reply carrying
// its HRESULT, not an error here. *reply's memory is reused as *payload's is above.
bool ServeInvokeRequest(IDispatch* object, const TypeDescription& description,
                        const std::vector<std::uint8_t>& request,
                        std::vector<std::uint8_t>* reply);

}  // namespace plat
