// How deep the elements of an XML text nest, found by one pass over its markup before any parser
// builds a tree of it: a hostile answer nested a million levels deep is refused in time linear in
// its size, at the element that goes too deep.
#pragma once

#include <cstddef>
#include <string_view>

namespace plat {
namespace detail {

// The byte offset of the first start tag nested deeper than max_depth (the document element is
// at depth 0), or std::string_view::npos when none is. Comments, CDATA sections, processing
// instructions, the document type declaration and quoted attribute values are skipped, so a "<"
// or ">" inside them counts for nothing. Text that is not well-formed is not refused here (the
// parser does that); an end tag with no open element is ignored.
std::size_t OffsetNestedDeeperThan(std::string_view text, int max_depth);

}  // namespace detail
}  // namespace plat
