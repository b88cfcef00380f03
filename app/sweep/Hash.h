// SHA-256 digests of the inputs a sweep records, through OpenSSL's libcrypto.
#pragma once

#include <string>

namespace app {

// The digest of a text, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& data);
// The digest of a file's bytes; false with a message when it cannot be read.
bool Sha256File(const std::string& path, std::string& hex, std::string& error);

}  // namespace app
