// The one place where the toolkit's exceptions become the identity service's result codes. Every
// boundary runs its work inside this guard: the dispatcher around each command body, the checks
// that hosts call directly, the identity control's COM methods. No exception leaves them.
#pragma once

#include <string>
#include <utility>

#include "foundation/app_exception.h"
#include "identity/store/result_codes.h"

namespace vexa {
namespace detail {

// Puts text into *message (when not null; cleared when even that fails).
void CopyExceptionText(const char* text, std::string* message) noexcept;

}  // namespace detail

// Runs body (a callable taking nothing and returning an int code) and returns its code. When body
// throws, the code is kResultIoException (-110) with the text of a CAppIOException,
// kResultAppException (-111) with that of a CAppException, kResultUnexpectedException (-112)
// with kUnexpectedExceptionMessage for anything else; report(code, text) is called with them
// while the exception is handled (text lives only for that call) and the code is returned.
// Requires: report does not throw. Callers that must report without allocating (the
// dispatcher, into its fixed-size records) pass their own report.
template <typename Body, typename Report>
int GuardCallReporting(Body&& body, Report&& report) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const CAppIOException& e) {
    report(kResultIoException, e.what());
    return kResultIoException;
  } catch (const CAppException& e) {
    report(kResultAppException, e.what());
    return kResultAppException;
  } catch (...) {
    report(kResultUnexpectedException, kUnexpectedExceptionMessage);
    return kResultUnexpectedException;
  }
}

// The same with the text put into *message (when not null); *message is left alone when body
// returns.
template <typename Body>
int GuardCall(Body&& body, std::string* message) noexcept {
  return GuardCallReporting(std::forward<Body>(body), [message](int, const char* text) noexcept {
    detail::CopyExceptionText(text, message);
  });
}

// For a boundary whose work reports through out-parameters: runs work (taking nothing, returning
// nothing) inside the guard; when it throws, report(code, text) runs after the handler, itself
// guarded, so a report that cannot be completed (no memory for the text) throws nothing out
// either. Report what matters most first.
template <typename Work, typename Report>
void GuardBoundary(Work&& work, Report&& report) noexcept {
  std::string message;
  const int caught = GuardCall(
      [&] {
        work();
        return kResultOk;
      },
      &message);
  if (caught != kResultOk) {
    (void)GuardCall(
        [&] {
          report(caught, message);
          return kResultOk;
        },
        nullptr);
  }
}

}  // namespace vexa
