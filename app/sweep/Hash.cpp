#include "sweep/Hash.h"

#include <fstream>
#include <memory>
#include <vector>

#include <openssl/evp.h>

namespace app {

namespace {

struct Digest {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    void Update(const char* data, size_t size) { ok = ok && EVP_DigestUpdate(ctx.get(), data, size) == 1; }
    std::string Hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        ok = ok && EVP_DigestFinal_ex(ctx.get(), md, &size) == 1;
        if (!ok) return std::string();
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < size; ++i) {
            hex += kDigits[md[i] >> 4];
            hex += kDigits[md[i] & 15];
        }
        return hex;
    }
};

}  // namespace

std::string Sha256Hex(const std::string& data) {
    Digest digest;
    digest.Update(data.data(), data.size());
    return digest.Hex();
}

bool Sha256File(const std::string& path, std::string& hex, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + " to take its SHA-256";
        return false;
    }
    Digest digest;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        digest.Update(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    hex = in.bad() ? std::string() : digest.Hex();
    if (hex.empty()) {
        error = "cannot take the SHA-256 of " + path;
        return false;
    }
    return true;
}

}  // namespace app
