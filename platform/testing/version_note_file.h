// Program files for version tests: a minimal ELF image whose only content is a PT_NOTE program
// header over the given notes, as the build writes a deliverable's version record.
#pragma once

#include <cstdint>
#include <string>

namespace plat {
namespace testing {

// One ELF note (name padded to 4, description padded to 4).
std::string ElfNote(const std::string& owner, std::uint32_t type, const std::string& desc,
                    bool little_endian = true);
// An ELF image (64- or 32-bit, either byte order) with one PT_NOTE segment over notes.
std::string ElfWithNotes(const std::string& notes, bool wide = true, bool little_endian = true);
// An ELF image carrying a version note with ProductVersion version (e.g. "1, 0, 1, 3") and,
// when file_name is not empty, OriginalFilename file_name, as the build names each file;
// followed by padding_bytes of filler.
std::string ElfWithVersion(const std::string& version, std::size_t padding_bytes = 0,
                           const std::string& file_name = "");

}  // namespace testing
}  // namespace plat
