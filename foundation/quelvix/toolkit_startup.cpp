// Loads OpenSSL's providers once per process and unloads them when it ends.
#include "foundation/quelvix/toolkit_startup.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include <openssl/err.h>
#include <openssl/provider.h>

namespace vexa {
namespace {

std::once_flag g_started;
std::atomic<bool> g_legacy_loaded{false};
OSSL_PROVIDER* g_default = nullptr;
OSSL_PROVIDER* g_legacy = nullptr;

// Runs before OpenSSL's own clean-up, which it registered earlier, when the process ends.
void UnloadProviders() {
  if (g_legacy != nullptr) {
    OSSL_PROVIDER_unload(g_legacy);
    g_legacy = nullptr;
  }
  if (g_default != nullptr) {
    OSSL_PROVIDER_unload(g_default);
    g_default = nullptr;
  }
}

void LoadProviders() {
  // Loading any provider by name stops OpenSSL from activating the default one on its own, so
  // both are loaded.
  g_default = OSSL_PROVIDER_load(nullptr, "default");
  g_legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  g_legacy_loaded = g_legacy != nullptr;
  // A missing legacy module is expected on some machines; its failure is not an error of
  // whatever the caller does next.
  ERR_clear_error();
  std::atexit(UnloadProviders);
}

}  // namespace

void StartToolkit() { std::call_once(g_started, LoadProviders); }

bool LegacyAlgorithmsAvailable() { return g_legacy_loaded; }

}  // namespace vexa
