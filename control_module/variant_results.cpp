// Result writing for the controls' methods.
#include "control_module/variant_results.h"

namespace control_module {

using plat::VARIANT;

void TypeTextResult(VARIANT* text) {
  if (text == nullptr || text->vt == plat::VT_BSTR) {
    return;
  }
  const std::string converted = plat::ReadGbk(*text);
  SetTextResult(text, converted);
}

void TypeCodeResult(VARIANT* code) {
  if (code == nullptr || code->vt == plat::VT_I2) {
    return;
  }
  SetCodeResult(code, plat::ReadI2(*code));
}

void SetTextResult(VARIANT* text, const std::string& gbk) {
  if (text == nullptr) {
    return;
  }
  plat::BSTR value = plat::BstrFromGbk(gbk);
  plat::VariantClear(text);
  text->vt = plat::VT_BSTR;
  text->bstrVal = value;
}

void SetCodeResult(VARIANT* code, int value) {
  if (code == nullptr) {
    return;
  }
  plat::VariantClear(code);
  code->vt = plat::VT_I2;
  code->iVal = static_cast<plat::SHORT>(value);
}

void ReplaceBstr(plat::BSTR* target, const std::string& gbk) {
  if (target == nullptr) {
    return;
  }
  plat::BSTR value = plat::BstrFromGbk(gbk);
  plat::SysFreeString(*target);
  *target = value;
}

std::string GbkOf(const plat::BSTR* source) {
  if (source == nullptr || *source == nullptr) {
    return "";
  }
  return plat::GbkFromBstr(*source);
}

}  // namespace control_module
