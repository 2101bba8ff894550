// Reading a response in the helpers' chunk size on top of the platform's transfer.
#include "http_common/exchange.h"

#include <cstring>
#include <new>

#include "http_common/large_block.h"

namespace http_common {

const char* VerbMethod(int verb) {
  static const char* const kMethods[] = {"POST", "GET", "HEAD", "PUT", "LINK", "DELETE", "UNLINK"};
  if (verb < 0 || verb > 6) {
    return nullptr;
  }
  return kMethods[verb];
}

bool ReadPort(const char* text, bool secure, std::uint16_t* port) {
  unsigned long value = 0;
  for (const char* p = text; p != nullptr && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > 65535) {
      return false;
    }
  }
  *port = value == 0 ? (secure ? 443 : 80) : static_cast<std::uint16_t>(value);
  return true;
}

bool BodyBlock::Reserve(std::size_t size_bytes) {
  if (size_bytes <= m_capacity) {
    return true;
  }
  std::unique_ptr<char[]> grown = NewLargeBlock(size_bytes + 1);
  if (!grown) {
    return false;
  }
  if (m_size > 0) {
    std::memcpy(grown.get(), m_data.get(), m_size);
  }
  m_data = std::move(grown);
  m_capacity = size_bytes;
  return true;
}

bool BodyBlock::Append(const char* data, std::size_t n) {
  if (m_size + n > m_capacity) {
    std::size_t doubled = m_capacity * 2;
    if (!Reserve(doubled > m_size + n ? doubled : m_size + n)) {
      return false;
    }
  }
  std::memcpy(m_data.get() + m_size, data, n);
  m_size += n;
  return true;
}

char* BodyBlock::Release(Terminator terminator) {
  if (!m_data) {
    m_data.reset(new char[1]);
  }
  if (terminator == Terminator::ZeroByte) {
    m_data[m_size] = '\0';
  }
  char* released = m_data.release();
  Clear();
  return released;
}

void BodyBlock::Clear() {
  m_data.reset();
  m_size = 0;
  m_capacity = 0;
}

ExchangeResult RunExchange(const plat::HttpTransferRequest& request, const ChunkObserver& observer) {
  ExchangeResult result;
  bool no_memory = false;
  std::size_t reported = 0;
  plat::HttpTransferRequest with_hint = request;
  with_hint.on_announced_length = [&result](std::uint64_t bytes) {
    // A failed reservation is no failure yet: the body may still fit as it arrives.
    (void)result.body.Reserve(static_cast<std::size_t>(bytes));
  };
  // The platform delivers bytes as they arrive; the observer sees them in the helpers' own
  // chunk steps, as their read loop would.
  plat::HttpTransferResult transfer =
      plat::PerformHttpTransfer(with_hint, [&](const char* data, std::size_t n) {
        if (!result.body.Append(data, n)) {
          no_memory = true;
          return false;
        }
        while (observer && result.body.size() - reported >= kReadChunkBytes) {
          reported += kReadChunkBytes;
          observer(reported);
        }
        return true;
      });
  if (no_memory || transfer.failure == plat::TransferFailure::TooLarge) {
    result.body.Clear();
    result.outcome = ExchangeResult::Outcome::NoMemory;
    return result;
  }
  if (transfer.failure != plat::TransferFailure::None) {
    result.body.Clear();
    result.outcome = ExchangeResult::Outcome::PlatformFailure;
    result.failure_text = transfer.error_text.substr(0, 127);
    return result;
  }
  if (observer && result.body.size() > reported) {
    observer(result.body.size());
  }
  result.outcome = ExchangeResult::Outcome::Complete;
  result.status_code = transfer.status_code;
  result.raw_headers = std::move(transfer.raw_headers);
  if (result.status_code != 200) {
    result.body.Clear();
  }
  return result;
}

char* NewResponseBuffer(const std::string& bytes, Terminator terminator) {
  std::size_t size = bytes.size() + (terminator == Terminator::ZeroByte ? 1 : 0);
  char* buffer = new (std::nothrow) char[size == 0 ? 1 : size];
  if (buffer == nullptr) {
    return nullptr;
  }
  if (!bytes.empty()) {
    std::memcpy(buffer, bytes.data(), bytes.size());
  }
  if (terminator == Terminator::ZeroByte) {
    buffer[bytes.size()] = '\0';
  }
  return buffer;
}

namespace {

template <typename Length>
bool FailWithText(const std::string& text, char** response, Length* response_length) {
  *response = NewResponseBuffer(text, Terminator::ZeroByte);
  *response_length = *response != nullptr ? static_cast<Length>(text.size() + 1) : 0;
  return false;
}

}  // namespace

bool FailWith(const std::string& text, char** response, int* response_length) {
  return FailWithText(text, response, response_length);
}

bool FailWith(const std::string& text, char** response, unsigned int* response_length) {
  return FailWithText(text, response, response_length);
}

plat::HttpTransferRequest NewTransferRequest(const char* user_agent, const ProxyChoice& choice,
                                             const char* method, bool secure, const char* host,
                                             std::uint16_t port, const char* object) {
  plat::HttpTransferRequest request;
  request.user_agent = user_agent;
  request.access = choice.access;
  request.proxy_name = choice.access == plat::ProxyAccess::Named ? choice.proxy_name : "";
  request.proxy_user = choice.user;
  request.proxy_password = choice.password;
  request.method = method;
  request.secure = secure;
  request.host = host;
  request.port = port;
  request.object = object != nullptr ? object : "";
  return request;
}

}  // namespace http_common
