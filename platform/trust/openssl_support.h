// Owners for OpenSSL objects and the reading of OpenSSL's error queue, for every part of the
// suite that calls OpenSSL. Each object has one owner that frees it with its own free function.
#pragma once

#include <memory>
#include <string>

namespace plat {
namespace detail {

template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
  void operator()(T* p) const { Free(p); }
};

template <typename T, void (*Free)(T*)>
using OpenSslPtr = std::unique_ptr<T, OpenSslDeleter<T, Free>>;

// Empties this thread's OpenSSL error queue and returns its entries as text, oldest first,
// separated by "; " (empty when the queue was empty). Call it at the failing call, so that no
// stale entry is left for the next caller to report.
std::string TakeOpenSslErrors();

}  // namespace detail
}  // namespace plat
