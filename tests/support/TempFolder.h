// A fresh temporary folder that a test works in: made the working folder for
// the test's life, then left and removed with everything in it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
    explicit TempFolder(const char* prefix = "korvan-test") {
        std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        path_ = made;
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

private:
    std::string path_;
    std::filesystem::path previous_;
};
