// The toolkit's once-per-process start-up: the cryptographic providers its objects need.
#pragma once

namespace vexa {

// Makes OpenSSL's default algorithms and its legacy ones available to every object of the
// toolkit. Backups made by other programs protect their certificates with RC2-40, which only the
// legacy provider holds; when that provider cannot be loaded the toolkit goes on without it and
// such safes simply do not decrypt. Runs once per process however often it is called; the
// objects of the toolkit call it themselves. Thread-safe. The providers are unloaded when the
// process ends.
void StartToolkit();

// Whether the legacy provider was loaded (false before StartToolkit).
bool LegacyAlgorithmsAvailable();

}  // namespace vexa
