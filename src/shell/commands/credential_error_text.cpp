/*
 * Turns each credential-store failure kind into a sentence, filling in the detail, attribute name
 * or count that the kind carries.
 */
#include "shell/commands/credential_error_text.hpp"

namespace lintavel {

std::string credential_error_text(const CredentialError& error) {
  switch (error.kind) {
    case CredentialErrorKind::platform_failure:
      return "Platform secure storage failure: " + error.detail;
    case CredentialErrorKind::no_storage_access:
      return "Couldn't access platform secure storage: " + error.detail;
    case CredentialErrorKind::no_entry:
      return "No matching entry found in secure storage";
    case CredentialErrorKind::bad_encoding:
      return "Data is not UTF-8 encoded";
    case CredentialErrorKind::too_long:
      // Example: attribute "service" with number 255 gives "Attribute 'service' is longer than
      // platform limit of 255 chars".
      return "Attribute '" + error.attribute + "' is longer than platform limit of " +
             std::to_string(error.number) + " chars";
    case CredentialErrorKind::invalid:
      return "Attribute " + error.attribute + " is invalid: " + error.detail;
    case CredentialErrorKind::ambiguous:
      return "Entry is matched by " + std::to_string(error.number) + " credentials: " + error.detail;
  }
  // Reached only for a kind outside the listed enumerators, and it reads like a platform failure.
  return "Platform secure storage failure: " + error.detail;
}

}  // namespace lintavel
