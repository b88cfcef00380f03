// The 104-byte handover record: its byte layout and its files.
#include <cstring>
#include <filesystem>
#include <string>

#include "CrewFixture.h"
#include "HandoverRecord.h"

namespace {

// Pins the byte image of a handover record and the conditions under which its file can be written
// or read. One filled-in record feeds both halves: it is encoded, compared at fixed offsets and
// decoded again, then written under config and read back. The file tests run in the CrewWorld
// fixture because they touch the disk, while the layout tests need only a buffer.
crew::HandoverRecord SampleRecord() {
    crew::HandoverRecord record{};
    snprintf(record.name, sizeof record.name, "UMmu_Capt-John Smith");
    snprintf(record.mesh, sizeof record.mesh, "ummu/ummup");
    record.age = 0x01020304;
    record.pulse = -2;
    record.value = 100;
    record.weight = 75;
    record.reserved = 0;
    record.ejected = 1;
    return record;
}

TEST(HandoverRecordTest, LaysTheFieldsOutLittleEndianWithoutPadding) {
    unsigned char bytes[crew::kHandoverRecordSize];
    // The filler is neither zero nor a value the record holds, so a byte the encoder skips shows
    // up as 0xEE instead of passing for a zero.
    memset(bytes, 0xEE, sizeof bytes);
    crew::EncodeHandoverRecord(SampleRecord(), bytes);
    EXPECT_EQ(0, memcmp(bytes, "UMmu_Capt-John Smith\0", 21));
    EXPECT_EQ(0, memcmp(bytes + 40, "ummu/ummup\0", 11));
    // Six 4-byte integers follow the two 40-byte texts, 80 + 24 = 104. The age 0x01020304 has four
    // different bytes, so a swapped order shows, and -2 becomes FE FF FF FF.
    const unsigned char numbers[24] = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 100, 0, 0, 0,
                                       75,   0,    0,    0,    0,    0,    0,    0,    1,   0, 0, 0};
    EXPECT_EQ(0, memcmp(bytes + 80, numbers, sizeof numbers));

    crew::HandoverRecord back{};
    crew::DecodeHandoverRecord(bytes, back);
    EXPECT_STREQ("UMmu_Capt-John Smith", back.name);
    EXPECT_STREQ("ummu/ummup", back.mesh);
    EXPECT_EQ(0x01020304, back.age);
    EXPECT_EQ(-2, back.pulse);
    EXPECT_EQ(100, back.value);
    EXPECT_EQ(75, back.weight);
    EXPECT_EQ(1, back.ejected);
}

TEST(HandoverRecordTest, ReadTextsEndWithinTheirField) {
    unsigned char bytes[crew::kHandoverRecordSize];
    // No zero byte anywhere: the decoder itself has to end each text, which leaves 39 characters
    // of the 40.
    memset(bytes, 'x', sizeof bytes);
    crew::HandoverRecord record{};
    crew::DecodeHandoverRecord(bytes, record);
    EXPECT_EQ(39u, strlen(record.name));
    EXPECT_EQ(39u, strlen(record.mesh));
}

class HandoverFileTest : public CrewWorld {};

TEST_F(HandoverFileTest, WholeRecordsOnlyAndUnwritableFilesAreReported) {
    ASSERT_TRUE(crew::WriteHandoverFile(crew::kEvaHandoverFile, SampleRecord()));
    EXPECT_EQ(104u, std::filesystem::file_size("config/UMmutmp.cfg"));
    crew::HandoverRecord back{};
    ASSERT_TRUE(crew::ReadHandoverFile(crew::kEvaHandoverFile, back));
    EXPECT_STREQ("UMmu_Capt-John Smith", back.name);

    // One byte short of a record.
    WriteFile("config/UMmutmpT.cfg", std::string(103, '\0'));
    EXPECT_FALSE(crew::ReadHandoverFile(crew::kTransferHandoverFile, back));
    std::filesystem::remove("config/UMmutmpT.cfg");
    EXPECT_FALSE(crew::ReadHandoverFile(crew::kTransferHandoverFile, back));

    std::filesystem::remove_all("config");
    EXPECT_FALSE(crew::WriteHandoverFile(crew::kEvaHandoverFile, SampleRecord()));
    std::filesystem::create_directories("config/UMmutmp.cfg");  // a folder in the file's place
    EXPECT_FALSE(crew::WriteHandoverFile(crew::kEvaHandoverFile, SampleRecord()));
}

}  // namespace
