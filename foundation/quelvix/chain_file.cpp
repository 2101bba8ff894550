#include "foundation/quelvix/chain_file.h"

#include <array>
#include <cstring>

#include "foundation/app_exception.h"

namespace vexa {
namespace {

constexpr std::size_t kIssuerOffset = 2048;
constexpr std::size_t kValidOffset = 2052;
constexpr std::size_t kStatusOffset = 2053;
constexpr std::size_t kKindOffset = 2054;

using ChainRecord = std::array<std::uint8_t, kChainRecordBytes>;

std::int32_t ReadIssuerIndex(const ChainRecord& record) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | record[kIssuerOffset + i];
  }
  return static_cast<std::int32_t>(value);
}

void PutIssuerIndex(ChainRecord& record, std::int32_t index) {
  const auto value = static_cast<std::uint32_t>(index);
  for (std::size_t i = 0; i < 4; ++i) {
    record[kIssuerOffset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  }
}

}  // namespace

int ReadChainFile(RecordFile* file, CertChain* chain) {
  const int count = file->GetCount();
  int added = 0;
  ChainRecord record;
  for (int i = 0; i < count; ++i) {
    if (file->GetAt(i, record.data()) != 0 || record[kValidOffset] == 0) {
      continue;
    }
    CertChainEntry entry(
        std::string(reinterpret_cast<const char*>(record.data()), kChainRecordDerBytes));
    // Indices are kept as stored, but one that names no record of the file can only come from
    // damage, and would later be shifted past the range of its type.
    const std::int32_t issuer = ReadIssuerIndex(record);
    if (!entry.HasCert() || issuer < CertChainEntry::kNoIssuer || issuer >= count) {
      throw CAppException("error load certchain file");
    }
    entry.SetValidFlag(record[kValidOffset]);
    entry.SetStatus(record[kStatusOffset]);
    entry.SetKind(record[kKindOffset]);
    entry.SetIssuerIndex(issuer);
    chain->Add(entry);
    ++added;
  }
  return added;
}

void WriteChainFile(CertChain* chain, RecordFile* file) {
  if (file == nullptr) {
    return;
  }
  const int count = chain->GetCount();
  for (int i = 0; i < count; ++i) {
    const CertChainEntry* entry = chain->GetAt(i);
    if (entry != nullptr && entry->Cert().GetDer().size() > kChainRecordDerBytes) {
      throw CAppException("cert error size");
    }
  }
  file->RemoveAll();
  ChainRecord record;
  for (int i = 0; i < count; ++i) {
    const CertChainEntry* entry = chain->GetAt(i);
    record.fill(0);
    if (entry != nullptr) {
      const std::string der = entry->Cert().GetDer();
      std::memcpy(record.data(), der.data(), der.size());
      PutIssuerIndex(record, entry->GetIssuerIndex());
      record[kValidOffset] = entry->GetValidFlag();
      record[kStatusOffset] = entry->GetStatus();
      record[kKindOffset] = entry->GetKind();
    } else {
      PutIssuerIndex(record, CertChainEntry::kNoIssuer);
    }
    file->Add(record.data());
  }
}

int ExpireEntries(CertChain* chain, const std::string& date) {
  if (date.size() != 8) {
    return 0;
  }
  int marked = 0;
  for (int i = 0; i < chain->GetCount(); ++i) {
    CertChainEntry* entry = chain->GetAt(i);
    if (entry == nullptr || !entry->IsValid()) {
      continue;
    }
    if (entry->Cert().GetField("endDate", "") <= date) {
      entry->SetValid(false);
      ++marked;
    }
  }
  return marked;
}

int CertByteSum(const std::string& der) {
  std::uint32_t sum = 0;
  for (char c : der) {
    sum += static_cast<unsigned char>(c);
  }
  return static_cast<int>(sum);
}

int ChainByteSum(CertChain* chain) {
  std::uint32_t sum = 0;
  for (int i = 0; i < chain->GetCount(); ++i) {
    const CertChainEntry* entry = chain->GetAt(i);
    if (entry != nullptr) {
      sum += static_cast<std::uint32_t>(CertByteSum(entry->Cert().GetDer()));
    }
  }
  return static_cast<int>(sum);
}

}  // namespace vexa
