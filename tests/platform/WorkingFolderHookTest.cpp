#include <gtest/gtest.h>

#include <cstdio>

#include "Platform.h"
#include "TempFolder.h"
#include "WorkingFolder.h"

namespace {

// A program that keeps the process out of the working folder is told before
// every relative path the platform layer resolves, and for no absolute one.
TEST(WorkingFolderHookTest, IsCalledBeforeEachRelativePathOnly) {
    TempFolder folder;
    TempFolder::MakeFolder("config");
    TempFolder::MakeFile("config/a.cfg", "x");
    int told = 0;
    platform::SetWorkingFolderHook([](void* count) { ++*static_cast<int*>(count); }, &told);

    FILE* file = platform::OpenFile("config\\a.cfg", "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(told, 1);
    platform::FileList list;
    EXPECT_TRUE(list.Open("config", ".cfg"));
    EXPECT_FALSE(platform::RemoveFile("config\\missing.cfg"));
    EXPECT_EQ(told, 3);
    char mapped[64];
    EXPECT_TRUE(platform::MapPath("/tmp", mapped, sizeof mapped));
    EXPECT_TRUE(platform::MapPath("\\tmp", mapped, sizeof mapped));
    EXPECT_EQ(told, 3);

    platform::SetWorkingFolderHook(nullptr, nullptr);
    EXPECT_TRUE(platform::MapPath("config", mapped, sizeof mapped));
    EXPECT_EQ(told, 3);
}

}  // namespace
