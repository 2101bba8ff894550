#include "tools/pagehost/page_property_bag.h"

#include <cctype>
#include <new>

#include "platform/com/ole_control.h"
#include "tools/pagehost/js_text.h"

namespace pagehost {

namespace {

using plat::FAILED;
using plat::HRESULT;

char16_t FoldAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

class PagePropertyBag : public plat::IPropertyBag {
 public:
  explicit PagePropertyBag(PageProperties properties) : m_properties(std::move(properties)) {}

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    plat::InterfaceEntry entries[] = {{&plat::IID_IPropertyBag, this},
                                      {&plat::IID_IUnknown, this}};
    return plat::QueryInterfaceFromTable(entries, 2, iid, object);
  }

  HRESULT Read(plat::LPCOLESTR name, plat::VARIANT* value, plat::IErrorLog* log) override {
    if (name == nullptr || value == nullptr) {
      return plat::E_POINTER;
    }
    const std::u16string_view wanted(name);
    for (const auto& property : m_properties) {
      if (!SameName(property.first, wanted)) {
        continue;
      }
      plat::Variant text(std::u16string_view(property.second));
      const plat::VARTYPE type = value->vt == plat::VT_EMPTY ? plat::VT_BSTR : value->vt;
      plat::Variant converted;
      const HRESULT hr = plat::VariantChangeType(converted.get(), text.get(), 0, type);
      if (FAILED(hr)) {
        if (log != nullptr) {
          plat::EXCEPINFO error{};
          error.scode = hr;
          (void)log->AddError(name, &error);
        }
        return hr;
      }
      plat::VariantClear(value);
      *value = *converted;
      plat::VariantInit(converted.get());
      return plat::S_OK;
    }
    return plat::E_INVALIDARG;
  }

  HRESULT Write(plat::LPCOLESTR, plat::VARIANT*) override { return plat::E_NOTIMPL; }

 private:
  PageProperties m_properties;
};

}  // namespace

std::optional<plat::LONG> ParseObjectPixels(const std::string& attribute) {
  std::size_t begin = 0;
  std::size_t end = attribute.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(attribute[begin]))) {
    ++begin;
  }
  while (end > begin && std::isspace(static_cast<unsigned char>(attribute[end - 1]))) {
    --end;
  }
  if (end - begin > 2 && std::tolower(static_cast<unsigned char>(attribute[end - 2])) == 'p' &&
      std::tolower(static_cast<unsigned char>(attribute[end - 1])) == 'x') {
    end -= 2;
  }
  if (begin == end) {
    return std::nullopt;
  }
  plat::LONG pixels = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const unsigned char digit = static_cast<unsigned char>(attribute[i]);
    if (!std::isdigit(digit)) {
      return std::nullopt;
    }
    pixels = pixels * 10 + (digit - '0');
    if (pixels > kMaxObjectPixels) {
      return std::nullopt;
    }
  }
  return pixels;
}

PageProperties ObjectProperties(const std::string& width, const std::string& height,
                                const std::vector<std::pair<std::string, std::string>>& params) {
  PageProperties properties;
  // The element's own size comes first, so a <param> of the same name does not override the
  // layout the page asked for.
  if (auto pixels = ParseObjectPixels(width)) {
    const std::string himetric = std::to_string(plat::PixelsToHimetric(*pixels));
    properties.emplace_back(u"_cx", std::u16string(himetric.begin(), himetric.end()));
  }
  if (auto pixels = ParseObjectPixels(height)) {
    const std::string himetric = std::to_string(plat::PixelsToHimetric(*pixels));
    properties.emplace_back(u"_cy", std::u16string(himetric.begin(), himetric.end()));
  }
  for (const auto& param : params) {
    properties.emplace_back(ScriptTextToUtf16(param.first), ScriptTextToUtf16(param.second));
  }
  return properties;
}

plat::ComPtr<plat::IPropertyBag> CreatePagePropertyBag(PageProperties properties) {
  plat::IPropertyBag* bag = nullptr;
  if (FAILED(plat::ComObject<PagePropertyBag>::Create(nullptr, plat::IID_IPropertyBag,
                                                       reinterpret_cast<void**>(&bag),
                                                       std::move(properties)))) {
    throw std::bad_alloc();
  }
  return plat::ComPtr<plat::IPropertyBag>::Attach(bag);
}

}  // namespace pagehost
