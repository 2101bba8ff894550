// Containers for key material: every buffer they release is wiped first, so growing or
// destroying them leaves no copy of a password, key or decrypted record in freed memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace plat {

// Overwrites n bytes in a way the compiler may not remove.
void SecureWipe(void* data, std::size_t n);

// Constant-time comparison of two equally long byte blocks (for MACs, tokens, password checks).
bool ConstantTimeEqual(const void* a, const void* b, std::size_t n);

template <typename T>
class WipingAllocator {
  static_assert(std::is_trivially_destructible<T>::value,
                "a wiped buffer must not hold objects whose destructor would see zeroed memory");

 public:
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT: allocator rebinding

  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    SecureWipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
  template <typename U>
  bool operator!=(const WipingAllocator<U>&) const noexcept { return false; }
};

using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

inline SecretBytes SecretFrom(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  return SecretBytes(p, p + n);
}

// The one named way to turn a secret into ordinary bytes; easy to find in review.
inline std::string RevealCopy(const SecretBytes& secret) {
  return std::string(secret.begin(), secret.end());
}

// A fixed-size key or IV whose destructor wipes it.
template <std::size_t N>
class SecretArray {
 public:
  SecretArray() : m_bytes{} {}
  SecretArray(const SecretArray& other) : m_bytes(other.m_bytes) {}
  SecretArray& operator=(const SecretArray& other) {
    m_bytes = other.m_bytes;
    return *this;
  }
  ~SecretArray() { SecureWipe(m_bytes.data(), N); }

  std::uint8_t* data() { return m_bytes.data(); }
  const std::uint8_t* data() const { return m_bytes.data(); }
  static constexpr std::size_t size() { return N; }
  std::uint8_t& operator[](std::size_t i) { return m_bytes[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return m_bytes[i]; }

 private:
  std::array<std::uint8_t, N> m_bytes;
};

}  // namespace plat
