// vx20 inspect on sound and damaged image sets and .urt files.

#include <gtest/gtest.h>

#include <functional>

#include "cli/inspect.h"
#include "cli_test_helpers.h"
#include "support/temp_dir.h"
#include "transfer/upload.h"

namespace vx20::cli {
namespace {

using test::Bytes;
using test::CapturedFile;
using vx20::test::TempDir;
using vx20::test::frames::append;
namespace frames = vx20::test::frames;

// Every header frame is 69 bytes: this 60-byte data field plus 9 bytes of framing.
constexpr std::size_t headerDataLength = 60;  // the headers' data field
constexpr std::size_t headerSize = headerDataLength + 9;

// A header with the offset byte 9, so that its count byte lies at frame offset 44.
Bytes makeHeader(std::uint8_t countByte) {
    return frames::header(9, countByte, headerDataLength);
}

// A data frame whose data field is `dataLength` bytes long (2060: a full packet).
Bytes makeDataFrame(std::uint8_t seed, std::size_t dataLength = fullPacketLengthField) {
    return frames::dataFrame(seed, dataLength);
}

// Count byte 1: 16 data packets, 4 for the Eeprom Database. The Application Software's
// last packet is short, as a box's last packet may be.
Bytes soundPartition(Partition partition) {
    // The header's count byte 1 announces 16 data packets, but only 4 for the Eeprom Database, so
    // the loop writes that many frames.
    Bytes file = makeHeader(1);
    const int frames = partition == Partition::EepromDatabase ? 4 : 16;
    for (int i = 0; i < frames; ++i) {
        // Only the last frame may be short, so a 100-byte last frame keeps the stream sound; the
        // "long frame last" case shows a longer last frame does not.
        const bool shortLast = partition == Partition::ApplicationSoftware && i == frames - 1;
        append(file, makeDataFrame(static_cast<std::uint8_t>(i), shortLast ? 100 : 2060));
    }
    return file;
}

// Offset of data frame `index`, taking 2069 bytes for each full frame; for example frameAt(3) = 69
// + 3 × 2069 = 6276.
std::size_t frameAt(int index) {
    return headerSize + static_cast<std::size_t>(index) * 2069;
}

struct InspectRun {
    int status;
    std::string out;
};

// Every inspect report, sound or not, goes to standard output, so standard error must stay empty.
InspectRun inspect(const std::string& path) {
    CapturedFile out;
    CapturedFile err;
    const int status = runInspectCommand(path, {out.get(), err.get()});
    EXPECT_EQ(err.text(), "");
    return {status, out.text()};
}

// SetUp writes an empty index file box.dat and the five sound partition files that partitionPath
// names next to it.
class ImageSetInspect : public ::testing::Test {
  protected:
    void SetUp() override {
        test::writeText(indexPath(), "");
        for (const auto& info : partitionTable) {
            frames::writeBytes(partitionPath(indexPath(), info.partition),
                               soundPartition(info.partition));
        }
    }
    std::string indexPath() const { return dir.file("box.dat"); }
    TempDir dir;
};

TEST_F(ImageSetInspect, SoundSetCanBeUploaded) {
    const InspectRun run = inspect(indexPath());
    EXPECT_EQ(run.status, exitOk) << run.out;
    EXPECT_TRUE(run.out.ends_with("\nResult: sound, it can be uploaded as it is.\n")) << run.out;
    // Only the Eeprom Database reads count byte 1 as 4 packets, so this phrase shows that
    // partition's own count rule was applied.
    EXPECT_NE(run.out.find("announces 4 data packets"), std::string::npos) << "Eeprom rule";
    EXPECT_EQ(run.out.find("problem"), std::string::npos) << run.out;
    // The captured output is a temporary file rather than a terminal, so no escape sequences may
    // appear in it.
    EXPECT_EQ(run.out.find('\033'), std::string::npos) << "plain when not a terminal";
}

TEST_F(ImageSetInspect, FindsEachKindOfDamage) {
    struct Damage {
        const char* name;
        Partition partition;
        std::function<void(Bytes&)> damage;  // empty: the file is removed
        const char* said;
        std::function<bool(const StreamReport&)> found;
    };
    const std::vector<Damage> cases = {
        {"cut short", Partition::FlashDatabase, [](Bytes& f) { f.resize(f.size() - 10); },
         "the file ends inside the frame at offset",
         [](const StreamReport& r) { return r.cutShortAt == frameAt(15) && r.dataFrames == 15; }},
        {"bad sum", Partition::ChannelDatabase, [](Bytes& f) { f[frameAt(3) + 100] ^= 0x01; },
         "1 data frame with a wrong sum field, at offset",
         [](const StreamReport& r) { return r.badSumAt == std::vector{frameAt(3)}; }},
        {"wrong end byte", Partition::Resource, [](Bytes& f) { f[frameAt(6) + 2068] = 0x00; },
         "1 data frame whose end byte is not ETX",
         [](const StreamReport& r) { return r.badEndAt == std::vector{frameAt(6)}; }},
        {"short frame in the middle", Partition::FlashDatabase,
         [](Bytes& f) {
             // Frame 2 is swapped for one with a 500-byte data field and the rest is kept, so 16
             // frames remain but one in the middle is short.
             Bytes rebuilt(f.begin(), f.begin() + static_cast<long>(frameAt(2)));
             append(rebuilt, makeDataFrame(2, 500));
             rebuilt.insert(rebuilt.end(), f.begin() + static_cast<long>(frameAt(3)), f.end());
             f = rebuilt;
         },
         "not 2069 bytes long before the last",
         [](const StreamReport& r) {
             return r.misalignedAt == std::vector{frameAt(2)} && r.dataFrames == 16;
         }},
        {"missing partition", Partition::Resource, nullptr, "the file is missing",
         [](const StreamReport& r) { return r.missing; }},
        {"too short for a header", Partition::EepromDatabase, [](Bytes& f) { f.resize(30); },
         "too short to hold a header packet",
         [](const StreamReport& r) { return r.tooShortForHeader; }},
        {"empty file", Partition::EepromDatabase, [](Bytes& f) { f.clear(); },
         "too short to hold a header packet",
         [](const StreamReport& r) { return r.tooShortForHeader; }},
        {"fewer frames than announced", Partition::ChannelDatabase,
         [](Bytes& f) { f.resize(frameAt(12)); }, "12 data frames stored, 16 announced",
         [](const StreamReport& r) { return r.dataFrames == 12 && !r.cutShortAt; }},
        {"garbage after the frames", Partition::ApplicationSoftware,
         [](Bytes& f) {
             // Five bytes follow Application Software's short last frame, where the next frame's
             // start byte should be.
             f.insert(f.end(), {0x41, 0x42, 0x43, 0x44, 0x45});
         },
         "no frame begins at offset", [](const StreamReport& r) { return r.noStxAt.has_value(); }},
        {"long frame last", Partition::EepromDatabase,
         [](Bytes& f) {
             // Eeprom Database's fourth and last frame is replaced by one with a 2100-byte data
             // field, longer than a full packet.
             f.resize(frameAt(3));
             append(f, makeDataFrame(3, 2100));
         },
         "not 2069 bytes long",
         [](const StreamReport& r) { return r.misalignedAt == std::vector{frameAt(3)}; }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again to rewrite all five sound files, because the previous case damaged
        // or removed one of them.
        SetUp();
        const std::string path = partitionPath(indexPath(), c.partition);
        if (c.damage) {
            Bytes file = soundPartition(c.partition);
            c.damage(file);
            frames::writeBytes(path, file);
        } else {
            std::filesystem::remove(path);
        }
        const InspectRun run = inspect(indexPath());
        EXPECT_EQ(run.status, exitFailed);
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        // rfind from size minus 2 finds the newline that opens the last line; it must be where the
        // NOT-sound verdict starts.
        EXPECT_EQ(run.out.rfind("\n", run.out.size() - 2),
                  run.out.find("\nResult: NOT sound, it cannot be uploaded as it is.\n"))
            << "the verdict is the last line";
        // Builds "--only" followed by the other four partitions' names, comma-separated in table
        // order, which the report must suggest for an upload that leaves the damaged partition
        // out.
        const std::string others = "--only " + [&] {
            std::string names;
            for (const auto& info : partitionTable) {
                if (info.partition != c.partition) {
                    names += (names.empty() ? "" : ",") + std::string(info.cliName);
                }
            }
            return names;
        }();
        EXPECT_NE(run.out.find(others), std::string::npos) << run.out;
        // Besides the text, the partition's structured report must show this damage at the
        // expected offsets.
        EXPECT_TRUE(c.found(inspectPartitionFile(platformFiles, path, c.partition)));
        // The other four partitions are still reported sound.
        int sound = 0;
        for (const auto& info : partitionTable) {
            sound += inspectPartitionFile(platformFiles, partitionPath(indexPath(), info.partition),
                                          info.partition)
                         .sound();
        }
        // The damage must stay in its own partition: exactly four of the five reports are sound.
        EXPECT_EQ(sound, 4);
    }
}

Bytes urtFile(std::uint32_t t, int frames) {
    // The file opens with two fixed bytes and then T as a 32-bit big-endian number, followed by
    // the header and `frames` full data frames.
    Bytes file{0xAB,
               0xCD,
               static_cast<std::uint8_t>(t >> 24),
               static_cast<std::uint8_t>(t >> 16),
               static_cast<std::uint8_t>(t >> 8),
               static_cast<std::uint8_t>(t)};
    append(file, makeHeader(7));  // the header's own count (112) is not what is sent
    for (int i = 0; i < frames; ++i) {
        append(file, makeDataFrame(static_cast<std::uint8_t>(i)));
    }
    return file;
}

TEST(UrtInspect, SoundStreamAndItsFaults) {
    struct UrtCase {
        const char* name;
        Bytes file;
        bool sound;
        const char* said;
    };
    // 6 + 69 + 2069 + 50 = 2194 lands on byte 50 of the second data frame, whose top bit is
    // flipped.
    Bytes badSum = urtFile(4, 3);
    badSum[6 + headerSize + 2069 + 50] ^= 0x80;
    Bytes headerCut = urtFile(4, 3);
    // 60 bytes keep the 6-byte prefix and only 54 of the 69 header bytes.
    headerCut.resize(60);
    // These cases show T counting one more than the data packets it announces: T of 4 announces 3,
    // and T of 9 announces 8 against 3 frames stored.
    const std::vector<UrtCase> cases = {
        {"sound", urtFile(4, 3), true, "the file announces 3 data packets"},
        {"header only", urtFile(1, 0), true, "announces 0 data packets"},
        {"T larger than the frames", urtFile(9, 3), false, "3 data frames stored, 8 announced"},
        {"T of 0", urtFile(0, 0), false, "nothing would be sent"},
        {"bad sum", badSum, false, "1 data frame with a wrong sum field"},
        {"prefix cut short", Bytes{0, 0, 0, 4}, false, "too short to hold a header"},
        {"header cut short", headerCut, false, "the file ends inside the header packet"},
    };
    for (const UrtCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("stream.urt");
        frames::writeBytes(path, c.file);
        const StreamReport report = inspectUrtFile(platformFiles, path);
        EXPECT_EQ(report.sound(), c.sound);
        // Unless the name rule reports 1 for this .urt name, only the structured report is
        // checked.
        if (isUrtName("stream.urt") == 1) {
            const InspectRun run = inspect(path);
            EXPECT_EQ(run.status, c.sound ? exitOk : exitFailed) << run.out;
            EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        }
    }
}

}  // namespace
}  // namespace vx20::cli
