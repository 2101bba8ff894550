#include "platform/testing/version_note_file.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/kernel/version_info.h"

namespace plat {
namespace testing {
namespace {

void Put(std::string& bytes, std::size_t at, std::uint64_t value, int size, bool little) {
  if (bytes.size() < at + size) {
    bytes.resize(at + size, '\0');
  }
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (little ? i : size - 1 - i);
    bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
  }
}

}  // namespace

std::string ElfNote(const std::string& owner, std::uint32_t type, const std::string& desc,
                    bool little) {
  std::string note;
  Put(note, 0, owner.size() + 1, 4, little);
  Put(note, 4, desc.size(), 4, little);
  Put(note, 8, type, 4, little);
  std::string name = owner + '\0';
  name.resize((name.size() + 3) & ~std::size_t{3}, '\0');
  std::string body = desc;
  body.resize((body.size() + 3) & ~std::size_t{3}, '\0');
  return note + name + body;
}

std::string ElfWithNotes(const std::string& notes, bool wide, bool little) {
  std::string elf(wide ? 64 : 52, '\0');
  std::memcpy(elf.data(), "\x7f" "ELF", 4);
  elf[4] = wide ? 2 : 1;
  elf[5] = little ? 1 : 2;
  elf[6] = 1;
  const std::size_t phoff = elf.size();
  const std::size_t phentsize = wide ? 56 : 32;
  const std::size_t note_at = phoff + phentsize;
  if (wide) {
    Put(elf, 32, phoff, 8, little);
    Put(elf, 54, phentsize, 2, little);
    Put(elf, 56, 1, 2, little);
  } else {
    Put(elf, 28, phoff, 4, little);
    Put(elf, 42, phentsize, 2, little);
    Put(elf, 44, 1, 2, little);
  }
  std::string header(phentsize, '\0');
  Put(header, 0, 4, 4, little);  // PT_NOTE
  if (wide) {
    Put(header, 8, note_at, 8, little);
    Put(header, 32, notes.size(), 8, little);
  } else {
    Put(header, 4, note_at, 4, little);
    Put(header, 16, notes.size(), 4, little);
  }
  return elf + header + notes;
}

std::string ElfWithVersion(const std::string& version, std::size_t padding_bytes,
                           const std::string& file_name) {
  std::vector<std::pair<std::string, std::string>> values = {{"ProductVersion", version}};
  if (!file_name.empty()) {
    values.emplace_back("OriginalFilename", file_name);
  }
  const std::string text = FormatVersionNote("080403a8", values);
  return ElfWithNotes(ElfNote(kVersionNoteOwner, kVersionNoteType, text)) +
         std::string(padding_bytes, 'p');
}

}  // namespace testing
}  // namespace plat
