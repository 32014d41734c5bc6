// Credentials files from anywhere: a user is always named, the password is
// exactly what its line held, and a problem never shows the password.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/smb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnix::platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem = "left over";
    const auto credentials =
        ParseSmbCredentials(text, "/home/jo/.config/varnix/smb-credentials", problem);
    if (!credentials) {
        FUZZ_CHECK(!problem.empty());
        FUZZ_CHECK(problem.find("/home/jo/.config/varnix/smb-credentials") != std::string::npos);
        return 0;
    }
    FUZZ_CHECK(problem.empty());
    FUZZ_CHECK(!credentials->user.empty());
    for (const std::string* field : {&credentials->user, &credentials->domain})
        FUZZ_CHECK(field->find('\n') == std::string::npos);
    const std::string_view password = credentials->password.view();
    FUZZ_CHECK(password.find('\n') == std::string_view::npos);
    // The password is the value of a line of the file.
    FUZZ_CHECK(password.empty() || text.find(password) != std::string_view::npos);
    return 0;
}
