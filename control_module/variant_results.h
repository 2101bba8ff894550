// How the controls' COM methods write their results into the caller's variables: a caller's
// value is converted, never retyped in place, and an old value is freed before a new one is
// stored, so a reused script variable can neither crash the caller nor leak.
#pragma once

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace control_module {

// The up-front typing of a text out-parameter: a BSTR stays as it is; another value becomes its
// text (VT_I4 5 becomes "5"); a value without a text form becomes the empty BSTR. Null does
// nothing.
void TypeTextResult(plat::VARIANT* text);
// The up-front typing of a code: VT_I2 with the value converted, or 0. Null does nothing.
void TypeCodeResult(plat::VARIANT* code);
// Clears text, then stores the GBK value as a new BSTR. Null does nothing.
void SetTextResult(plat::VARIANT* text, const std::string& gbk);
// Clears code, then stores VT_I2 (cut to 16 bits). Null does nothing.
void SetCodeResult(plat::VARIANT* code, int value);

// Frees *target, then stores a new BSTR of the GBK value. Null does nothing.
void ReplaceBstr(plat::BSTR* target, const std::string& gbk);
// The GBK text of *source; "" for a null pointer or a null BSTR.
std::string GbkOf(const plat::BSTR* source);

}  // namespace control_module
