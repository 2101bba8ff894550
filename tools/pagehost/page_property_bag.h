// The property bag the page host hands an <object>'s control, as the browser builds it: the
// element's width and height as the extent "_cx" and "_cy" (HIMETRIC), then its <param> values as
// written. Every value is text; the bag converts it to the type the control asks for.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/persist.h"

namespace pagehost {

// The largest width or height in pixels the page host lays an object out at; a larger size is
// ignored as unusable, like one that is not a plain number of pixels.
constexpr plat::LONG kMaxObjectPixels = 16384;

// A width or height attribute ("120", "120px", surrounded by blanks) in pixels; nullopt for
// anything else (percentages, negative numbers, more than kMaxObjectPixels).
std::optional<plat::LONG> ParseObjectPixels(const std::string& attribute);

// name, value (UTF-16) pairs in the order the bag is searched: the first of a name wins, names
// compared without regard to ASCII case. width/height: the element's attributes (UTF-8).
using PageProperties = std::vector<std::pair<std::u16string, std::u16string>>;
PageProperties ObjectProperties(const std::string& width, const std::string& height,
                                const std::vector<std::pair<std::string, std::string>>& params);

// A new bag over properties, with one reference for the caller. Read: E_INVALIDARG for a name the
// bag lacks; the conversion's failure (reported to the error log when one is given) for a value
// that does not convert. Write: E_NOTIMPL, a page's data is read only.
plat::ComPtr<plat::IPropertyBag> CreatePagePropertyBag(PageProperties properties);

}  // namespace pagehost
