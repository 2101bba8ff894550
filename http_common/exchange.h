// One request of the control libraries' HTTP helpers, after the proxy choice: the verb
// numbers, the port text, the body read in the 10240-byte chunks the helpers read, and the
// response buffers they hand to their callers. What differs between the helpers (texts,
// terminators, headers, flags) stays with each helper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http_common/proxy_choice.h"
#include "platform/inet/http_transfer.h"

namespace http_common {

constexpr std::size_t kReadChunkBytes = 10240;

enum class Terminator { ZeroByte, None };

// The method of a verb number: 0 POST, 1 GET, 2 HEAD, 3 PUT, 4 LINK, 5 DELETE, 6 UNLINK;
// nullptr for any other number.
const char* VerbMethod(int verb);

// The port text read as the helpers read it: its leading decimal digits, none giving 0, which
// stands for the scheme's default port. Returns false for a value above 65535 (it would
// otherwise wrap to another port).
bool ReadPort(const char* text, bool secure, std::uint16_t* port);

// The body as the helpers hand it on: one block allocated with array new, always with room for
// one byte after the body (for a terminator), so a caller can pass it on without a copy.
class BodyBlock {
 public:
  // Appends n bytes; false when the block cannot grow (the bytes held so far are kept).
  bool Append(const char* data, std::size_t n);
  // Makes room for size_bytes and its terminator at once; false when that cannot be had.
  bool Reserve(std::size_t size_bytes);
  std::size_t size() const { return m_size; }
  const char* data() const { return m_data.get(); }
  // Hands the block to the caller (delete[]), with a zero byte after the body when asked;
  // the block is then empty. Never null.
  char* Release(Terminator terminator);
  void Clear();

 private:
  std::unique_ptr<char[]> m_data;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;  // without the terminator's byte
};

struct ExchangeResult {
  enum class Outcome {
    Complete,         // a status line was read; for 200 the whole body is in body
    NoMemory,         // the body could not be held (allocation failed or over the size cap)
    PlatformFailure,  // name, connection, TLS, time-out or transfer failure
  };
  Outcome outcome = Outcome::PlatformFailure;
  int status_code = 0;
  BodyBlock body;            // only for status 200
  std::string raw_headers;   // as the server sent them, for a complete exchange
  std::string failure_text;  // for PlatformFailure: the platform's message, at most 127 bytes
};

// Called after each chunk of the body with the bytes held so far.
using ChunkObserver = std::function<void(std::size_t total_bytes)>;

// The one builder of the helpers' requests: a request to host:port for object (null: "") with the
// helper's user agent and its chosen proxy (the proxy name only for ProxyAccess::Named;
// credentials only when the choice kept them); the caller adds body, headers, redirects, cookies
// and, for a WinInet-style session, its status hook (plat::InternetSession::StatusHook).
plat::HttpTransferRequest NewTransferRequest(const char* user_agent, const ProxyChoice& choice,
                                             const char* method, bool secure, const char* host,
                                             std::uint16_t port, const char* object);

// Runs the request; a body is kept only for status 200. observer may be empty.
ExchangeResult RunExchange(const plat::HttpTransferRequest& request, const ChunkObserver& observer);

// A response buffer allocated with array new, owned by the caller: the bytes, then a zero byte
// when asked. Returns nullptr when it cannot be allocated.
char* NewResponseBuffer(const std::string& bytes, Terminator terminator);

// A failed request's answer to its caller: text and a zero byte in a new response buffer, and
// its length counting the zero byte (nullptr and 0 when the buffer cannot be allocated). Returns
// false, the helpers' failure, so a helper can return it as it is.
bool FailWith(const std::string& text, char** response, int* response_length);
bool FailWith(const std::string& text, char** response, unsigned int* response_length);

}  // namespace http_common
