// The sweep's digests of large inputs, kept in the user's cache: a file
// changed behind the cache's back (same size, its modification time set
// back) must still get its new digest.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sweep/Hash.h"

namespace {

namespace fs = std::filesystem;

// Works out the expected digest with OpenSSL's one-shot call, independently of app::Sha256File, so
// that a stale cached digest cannot agree with it by accident. The result is lowercase hex, 64
// characters for SHA-256's 32 bytes.
std::string DigestOf(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &size, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < size; ++i) {
        // The zero padding keeps two characters per byte: 0x0a gives "0a", where a plain %x would
        // shorten the digest.
        std::snprintf(two, sizeof two, "%02x", md[i]);
        hex += two;
    }
    return hex;
}

void Write(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the caller stats or hashes the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(HashCache, LargeFileChangedWithItsOldTimeGetsItsNewDigest) {
    const fs::path dir = fs::temp_directory_path() / ("korvan-hash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    const fs::path file = dir / "program";
    // 3 MiB: the check for sha256.tsv below needs a file large enough to be cached.
    std::string bytes(3u << 20, 'a');
    Write(file, bytes);

    std::string hex, error;
    ASSERT_TRUE(app::Sha256File(file.string(), hex, error)) << error;
    EXPECT_EQ(hex, DigestOf(bytes));
    ASSERT_TRUE(fs::exists(dir / "korvan3" / "sha256.tsv"));
    ASSERT_TRUE(app::Sha256File(file.string(), hex, error)) << error;
    EXPECT_EQ(hex, DigestOf(bytes)) << "from the cache";

    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    bytes[12345] = 'b';
    Write(file, bytes);
    // Putting both times back leaves size and modification time as they were. The inode's change
    // time cannot be set this way; the call itself moves it on.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    ASSERT_TRUE(app::Sha256File(file.string(), hex, error)) << error;
    EXPECT_EQ(hex, DigestOf(bytes));

    EXPECT_FALSE(app::Sha256File((dir / "missing").string(), hex, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    ::unsetenv("XDG_CACHE_HOME");
    fs::remove_all(dir);
}

}  // namespace
