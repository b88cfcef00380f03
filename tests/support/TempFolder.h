// A fresh temporary folder that a test works in: made the working folder for
// the test's life, then left and removed with everything in it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempFolder {
public:
    explicit TempFolder(const char* prefix = "korvan-test") {
        path_ = MakeUniqueFolder(prefix);
        if (path_.empty()) std::abort();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

    // Creates a file (and its folders) relative to the folder.
    static void MakeFile(const std::string& relative, const std::string& content = "") {
        const std::filesystem::path p(relative);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    static void MakeFolder(const std::string& relative) { std::filesystem::create_directories(relative); }

    // Creates a new folder <prefix>-<random> in the system's temporary
    // folder and returns its path; "" when none could be made.
    static std::string MakeUniqueFolder(const std::string& prefix) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return "";
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[16];
            std::snprintf(name, sizeof name, "-%08x", static_cast<unsigned>(random()));
            const std::filesystem::path candidate = base / (prefix + name);
            if (std::filesystem::create_directory(candidate, ec) && !ec) return candidate.string();
        }
        return "";
    }

private:
    std::string path_;
    std::filesystem::path previous_;
};
