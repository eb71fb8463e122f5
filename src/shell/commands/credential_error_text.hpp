// The display texts of credential-store failures, as the pages receive them.
#pragma once

#include <string>

#include "platform/services.hpp"

namespace lintavel {

[[nodiscard]] std::string credential_error_text(const CredentialError& error);

}  // namespace lintavel
