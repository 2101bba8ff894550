// The chain file: a RecordFile of 2056-byte records, one per entry of the personal security
// environment's installed chains, and the expiry and byte sums the environment works out over
// those chains.
//
// Record layout (integers big-endian):
//   0     2048  the certificate's DER, zero-filled after its end
//   2048  4     issuer index, signed (-1, FF FF FF FF, when no issuer is linked)
//   2052  1     valid flag (0: the record is not in use)
//   2053  1     status
//   2054  1     kind
//   2055  1     zero
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/quelvix/cert_chain.h"
#include "foundation/store/record_file.h"

namespace vexa {

constexpr std::uint32_t kChainRecordBytes = 2056;
constexpr std::size_t kChainRecordDerBytes = 2048;

// Adds an entry to chain for every record of file in use (valid flag not 0), with the record's
// flags, kind and issuer index as stored, through CertChain::Add; reads the records as they are
// in memory (the caller has called ReadFile). Returns the number of entries added. Raises
// CAppException "error load certchain file" for a record whose certificate does not load or
// whose issuer index is neither -1 nor the position of a record of the file; the entries added
// before it stay. A file of another record size reads as no records (ReadFile left it empty).
// Requires: file and chain not null.
int ReadChainFile(RecordFile* file, CertChain* chain);

// Replaces the records of file in memory by one record per entry of chain, in chain order; the
// caller writes the file. An entry without a certificate is written as a record not in use, so
// the positions that issuer indices name stay as they are. Raises "cert error size" when a
// certificate is longer than 2048 bytes, before anything is changed. Nothing happens when file
// is null. Requires: chain not null.
void WriteChainFile(CertChain* chain, RecordFile* file);

// date: eight characters YYYYMMDD. Sets invalid every valid entry whose certificate's end date
// (CertObject field "endDate", YYYYMMDD) is less than or equal to date in byte order, so a
// certificate that ends on that day counts as expired, and so does one whose end date cannot be
// read. Returns how many entries it marked; 0 (nothing marked) for a date of another length.
// Requires: chain not null.
int ExpireEntries(CertChain* chain, const std::string& date);

// The sum of the bytes of der, each taken as 0 to 255, in a 32-bit integer (wrapping, as the
// unsigned sum would).
int CertByteSum(const std::string& der);
// The sum of CertByteSum over the DER of every entry of chain, likewise. Requires: chain not
// null.
int ChainByteSum(CertChain* chain);

}  // namespace vexa
