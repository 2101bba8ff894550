// VARIANT values on the wire: the type tag, then the value. A reference (VT_BYREF) is sent as the
// value it points to, since the address means nothing in the other process. Interface pointers
// do not cross: the suite's local-server interfaces pass only scalars and text.
#pragma once

#include "platform/com/variant.h"
#include "platform/com/local/wire.h"

namespace plat {

// Writes value (read through a reference). DISP_E_BADVARTYPE for a type that cannot cross
// (interfaces, arrays, unknown tags); nothing usable is written then.
HRESULT WriteVariant(wire::ByteWriter& writer, const VARIANT& value);
// Reads a value into *out (which must be empty or cleared by the caller; it owns the result).
// false for a malformed or unknown encoding; *out is then VT_EMPTY.
bool ReadVariant(wire::ByteReader& reader, VARIANT* out);

// Stores value into the caller's argument slot: through its reference for VT_BYREF|VT_VARIANT
// and typed references (converted to the reference's type; a conversion failure leaves the
// target cleared), else into the slot itself. The old content is cleared first, as for any
// [out] argument. value is taken: it is moved where it already has the target's type (a long
// text is not copied again), and left empty either way.
HRESULT StoreVariant(VARIANT* slot, Variant&& value);

}  // namespace plat
