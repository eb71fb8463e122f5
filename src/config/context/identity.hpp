// The application's fixed identity texts and the two web application origins it can be built for.
#pragma once

#include <string_view>

namespace lintavel {

inline constexpr std::string_view kProductName = "Lintavel";
inline constexpr std::string_view kVersionText = "0.17.3";
inline constexpr std::string_view kApplicationIdentifier = "ir.lintavel.desk";
inline constexpr std::string_view kDevAddressText = "http://localhost:3000/";
inline constexpr std::string_view kPackageAuthors = "you";
inline constexpr std::string_view kPackageDescription = "A Kesta App";
inline constexpr std::string_view kPackageShortName = "app";

// `lintavel` loads the product web application; `lintavel-dev`, built from the same sources,
// loads the development server. Each executable passes its own to `make_built_in_context`.
inline constexpr std::string_view kProductWebAppOrigin = "https://app.lintavel.ir";
inline constexpr std::string_view kDevelopmentWebAppOrigin = "http://localhost:3000";

}  // namespace lintavel
