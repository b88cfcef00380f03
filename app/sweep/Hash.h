// SHA-256 digests of the inputs a sweep records, through OpenSSL's libcrypto.
#pragma once

#include <string>

namespace app {

// The digest of a text, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& data);
// The digest of a file's bytes; false with a message when it cannot be read.
// A file of 1 MiB or more is read once per change: its digest is kept in
// $XDG_CACHE_HOME/korvan3/sha256.tsv (~/.cache when unset) beside its stamp
// (device, inode, size, modification and status-change times).
bool Sha256File(const std::string& path, std::string& hex, std::string& error);
// The same, always reading the file.
bool Sha256Uncached(const std::string& path, std::string& hex, std::string& error);

}  // namespace app
