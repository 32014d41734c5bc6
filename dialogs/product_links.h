#pragma once

// The maker's web addresses, settings of the product: the About box opens them
// exactly as they stand here.
namespace varnix::product {

inline constexpr const char kWebSite[] = "http://www.corvane.com/";
inline constexpr const char kTechSupport[] = "http://www.corvane.com/tech_support.html";
inline constexpr const char kManuals[] = "http://www.corvane.com/manuals.html";

inline constexpr const char kVersionText[] = "Varnix Client - Version " VARNIX_VERSION;

}  // namespace varnix::product
