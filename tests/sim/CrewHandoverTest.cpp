// The handover record as the host reads it: every field decoded from the
// module's byte layout, whole records only, files found by module paths.
#include <cstring>
#include <vector>

#include "korvan/CrewHandover.h"
#include "SimTestSupport.h"

namespace {

std::vector<unsigned char> SampleRecord() {
    std::vector<unsigned char> data(sim::kHandoverRecordSize, 0xEE);
    const char name[] = "UMmu_Capt-John Smith";
    std::memcpy(&data[0], name, sizeof name);
    const char mesh[] = "ummu/ummup";
    std::memcpy(&data[40], mesh, sizeof mesh);
    const int32_t values[6] = {41, 60, 100, 75, 0, -2};
    for (int i = 0; i < 6; ++i) {
        const uint32_t u = static_cast<uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) data[80 + 4 * i + b] = static_cast<unsigned char>(u >> (8 * b));
    }
    return data;
}

TEST(HandoverRecord, DecodesEveryFieldLittleEndian) {
    std::vector<unsigned char> data = SampleRecord();
    sim::HandoverFields f;
    ASSERT_TRUE(sim::DecodeHandoverRecord(data.data(), data.size(), f));
    EXPECT_EQ(f.name, "UMmu_Capt-John Smith");
    EXPECT_EQ(f.mesh, "ummu/ummup");
    EXPECT_EQ(f.age, 41);
    EXPECT_EQ(f.pulse, 60);
    EXPECT_EQ(f.value, 100);
    EXPECT_EQ(f.weight, 75);
    EXPECT_EQ(f.reserved, 0);
    EXPECT_EQ(f.ejected, -2);

    // A text field without terminator stops at the end of its 40 bytes.
    std::memset(&data[40], 'm', 40);
    ASSERT_TRUE(sim::DecodeHandoverRecord(data.data(), data.size(), f));
    EXPECT_EQ(f.mesh, std::string(40, 'm'));

    data.push_back(0);
    EXPECT_FALSE(sim::DecodeHandoverRecord(data.data(), data.size(), f));
    data.resize(103);
    EXPECT_FALSE(sim::DecodeHandoverRecord(data.data(), data.size(), f));
}

TEST(HandoverRecord, FileIsFoundByModulePathAndMustHoldOneWholeRecord) {
    TempFolder folder;
    const std::vector<unsigned char> record = SampleRecord();
    const std::string bytes(record.begin(), record.end());
    sim::HandoverFields f;

    EXPECT_FALSE(sim::ReadHandoverRecordFile("config\\UMmutmp.cfg", f));
    EXPECT_FALSE(sim::ReadHandoverRecordFile(nullptr, f));

    // Written under another letter case; read with backslashes or slashes.
    TempFolder::MakeFile("Config/ummutmp.cfg", bytes);
    for (const char* path : {"config\\UMmutmp.cfg", "config/UMmutmp.cfg"}) {
        f = sim::HandoverFields();
        ASSERT_TRUE(sim::ReadHandoverRecordFile(path, f)) << path;
        EXPECT_EQ(f.name, "UMmu_Capt-John Smith") << path;
        EXPECT_EQ(f.ejected, -2) << path;
    }

    // A short or a long file is no record, and leaves the fields as they were.
    for (const std::string& wrong : {bytes.substr(0, 103), bytes + '\0'}) {
        TempFolder::MakeFile("Config/ummutmp.cfg", wrong);
        sim::HandoverFields untouched;
        untouched.name = "kept";
        EXPECT_FALSE(sim::ReadHandoverRecordFile("config\\UMmutmp.cfg", untouched)) << wrong.size();
        EXPECT_EQ(untouched.name, "kept");
    }
}

}  // namespace
