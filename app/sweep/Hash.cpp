#include "sweep/Hash.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include <openssl/evp.h>

#include "FileStamp.h"
#include "ReadFile.h"
#include "ReplacingFile.h"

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

// The programs and the module a sweep records are some tens of MB, and
// hashing them was most of a short sweep's own work: a file this large has
// its digest kept in the user's cache folder beside its stamp, and is read
// again only once it has another stamp.
constexpr std::uintmax_t kCachedFromBytes = 1u << 20;
// Entries kept: the newest, a few builds' programs and modules.
constexpr size_t kCacheEntries = 64;

std::mutex cacheMutex;

std::string CachePath() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path dir;
    if (xdg && *xdg == '/') {
        dir = xdg;
    } else if (home && *home == '/') {
        dir = std::filesystem::path(home) / ".cache";
    } else {
        return std::string();
    }
    return (dir / "korvan3" / "sha256.tsv").string();
}

// The cache's lines, "stamp TAB digest TAB path", newest last.
std::vector<std::string> CacheLines(const std::string& cache) {
    std::vector<std::string> lines;
    std::string text, why;
    if (cache.empty() || !platform::ReadWholeFile(cache, text, why)) return lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool Cached(const std::string& path, const std::string& stamp, std::string& hex) {
    const std::string key = stamp + '\t';
    for (const std::string& line : CacheLines(CachePath())) {
        const size_t digestEnd = line.find('\t', key.size());
        if (line.compare(0, key.size(), key) == 0 && digestEnd == key.size() + 64 &&
            line.compare(digestEnd + 1, std::string::npos, path) == 0) {
            hex = line.substr(key.size(), 64);
            return true;
        }
    }
    return false;
}

// A cache that cannot be written only costs the next sweep the reading.
void Remember(const std::string& path, const std::string& stamp, const std::string& hex) {
    const std::string cache = CachePath();
    if (cache.empty() || path.find_first_of("\t\n") != std::string::npos) return;
    std::vector<std::string> kept;
    for (const std::string& line : CacheLines(cache)) {
        const size_t digestEnd = line.find('\t', line.find('\t') + 1);
        if (digestEnd == std::string::npos || line.compare(digestEnd + 1, std::string::npos, path) != 0) {
            kept.push_back(line);
        }
    }
    kept.push_back(stamp + '\t' + hex + '\t' + path);
    const size_t from = kept.size() > kCacheEntries ? kept.size() - kCacheEntries : 0;
    std::string text;
    for (size_t i = from; i < kept.size(); ++i) text += kept[i] + '\n';
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(cache).parent_path(), ec);
    std::string error;
    platform::ReplaceFileText(cache, text, error, platform::ReplacingFile::OnDisk::Later);
}

}  // namespace

std::string Sha256Hex(const std::string& data) {
    Digest digest;
    digest.Update(data.data(), data.size());
    return digest.Hex();
}

bool Sha256File(const std::string& path, std::string& hex, std::string& error) {
    std::error_code ec;
    std::string stamp;
    const bool cacheable = std::filesystem::file_size(path, ec) >= kCachedFromBytes && !ec &&
                           platform::FileStamp(path, stamp);
    if (cacheable) {
        std::lock_guard<std::mutex> lock(cacheMutex);
        if (Cached(path, stamp, hex)) return true;
    }
    if (!Sha256Uncached(path, hex, error)) return false;
    if (cacheable) {
        std::lock_guard<std::mutex> lock(cacheMutex);
        std::string after;
        // Kept only when the file did not change while it was read.
        if (platform::FileStamp(path, after) && after == stamp) Remember(path, stamp, hex);
    }
    return true;
}

bool Sha256Uncached(const std::string& path, std::string& hex, std::string& error) {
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
