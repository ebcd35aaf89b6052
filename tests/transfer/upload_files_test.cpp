#include <filesystem>
#include <string>
#include <vector>

#include "transfer/upload_fixture.h"

namespace vx20::test {
namespace {

using UploadFilesTest = UploadTest;

Bytes firstBytes(const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(count));
}

// A file too short to hold the fields the upload reads, or whose header frame would not
// fit a packet buffer, is refused when its turn comes: nothing of it goes out, no ENQ
// ends the exchange, the port is closed. One byte more than too short is sent.
TEST_F(UploadFilesTest, FilesWithoutAReadableHeaderAreRefusedBeforeSending) {
    const Bytes flash = frames::partitionFile(0, 0);
    const Bytes farCount = frames::header(255, 0);  // count byte at offset 290
    Bytes longHeader = frames::header(9, 0);
    longHeader[2] = 0x0B;  // length field 2992: the frame would not fit 3000 bytes
    longHeader[3] = 0xB0;

    struct Case {
        const char* name;
        bool urt;
        Bytes file;
        bool refused;
        std::string messageStart;
    };
    const std::vector<Case> cases = {
        {"empty partition file", false, {}, true, "File too short (0 bytes)"},
        {"partition file of 12 bytes", false, firstBytes(flash, 12), true,
         "File too short (12 bytes)"},
        {"count byte just past the end", false, firstBytes(farCount, 290), true,
         "File too short (290 bytes)"},
        {"count byte the last byte", false, firstBytes(farCount, 291), false, ""},
        {"header longer than a packet buffer", false, longHeader, true,
         "Header packet length 2992 is wrong"},
        {".urt of 9 bytes", true, frames::urtFile(1, firstBytes(flash, 3)), true,
         "File too short (9 bytes)"},
        {".urt of 10 bytes", true, frames::urtFile(1, firstBytes(flash, 4)), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        rig.box.packetsPerPartition = {0, 0};
        rig.state.urtMode = c.urt ? 1 : 0;
        for (const auto& info : partitionTable) {
            rig.window.ticked[info.optionId] = info.partition == Partition::FlashDatabase ||
                                               info.partition == Partition::ChannelDatabase;
        }
        std::string path;
        std::filesystem::path checked;
        if (c.urt) {
            path = (dir.path() / "case.urt").string();
            checked = path;
            frames::writeBytes(checked, c.file);
        } else {
            path = frames::writeImageSet(
                dir.path(), "case",
                {{Partition::FlashDatabase, flash}, {Partition::ChannelDatabase, c.file}});
            checked = dir.path() / "case.ur2";
        }

        const long descriptors = openDescriptors();
        EXPECT_EQ(rig.upload(path).completed() ? 0 : 1, c.refused ? 1 : 0);
        EXPECT_FALSE(rig.link.isOpen());
        EXPECT_EQ(openDescriptors(), descriptors);
        if (!c.refused) {
            EXPECT_TRUE(rig.window.errorTexts().empty());
            EXPECT_EQ(rig.box.enqs, 1);
            continue;
        }
        ASSERT_EQ(rig.window.errorTexts().size(), 1u);
        const std::string text = rig.window.errorTexts()[0];
        EXPECT_EQ(text.rfind(c.messageStart, 0), 0u) << text;
        EXPECT_NE(text.find(checked.string()), std::string::npos) << text;
        // Refused while the file and the port are open; both are closed after the message.
        EXPECT_EQ(rig.shownWith, std::vector<std::string>{"LF"});
        EXPECT_EQ(rig.box.enqs, 0);
        EXPECT_EQ(rig.link.written(), c.urt ? Bytes{ETB} : frames::concat({{ETB}, flash, {ETB}}));
        EXPECT_TRUE(statusMessages().empty());
    }
}

// Every copy of the path lives in a path buffer: a path of more than 259 characters is
// refused before the port is touched; 259 characters still work, whatever bytes they
// take. An image set needs three characters to replace.
TEST_F(UploadFilesTest, PathsThatDoNotFitAreRefusedBeforeThePortOpens) {
    // A real 259-character path: nested directories under the temporary directory.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 259 - 60) {
        deep /= std::string(40, 'd');
    }
    std::filesystem::create_directories(deep);
    const std::string stem = std::string(259 - deep.string().size() - 1 - 4, 's');
    const std::string fits = (deep / (stem + ".dat")).string();
    ASSERT_EQ(fits.size(), 259u);
    frames::writeBytes(deep / (stem + ".ur1"), frames::partitionFile(0, 0));
    // The limit counts characters, not bytes: 259 letters of two bytes each still fit.
    const auto utf8Path = [](const std::string& text) {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    };
    const auto letters = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += "\xC3\xBC";  // ü
        }
        return text;
    };
    std::string wideDir = dir.path().string();  // the temporary folder's name is ASCII
    std::size_t wideCharacters = wideDir.size();
    while (wideCharacters < 259 - 60) {
        wideDir += "/" + letters(40);
        wideCharacters += 41;
    }
    std::filesystem::create_directories(utf8Path(wideDir));
    const std::string wideStem = wideDir + "/" + letters(259 - wideCharacters - 1 - 4) + ".";
    const std::string wideFits = wideStem + "dat";
    frames::writeBytes(utf8Path(wideStem + "ur1"), frames::partitionFile(0, 0));

    struct Case {
        const char* name;
        std::string path;
        int urtMode;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"259 characters", fits, 0, false},
        {"260 characters", fits + "x", 0, true},
        {"259 characters of two bytes each", wideFits, 0, false},
        {"260 characters of two bytes each", wideFits + "\xC3\xBC", 0, true},
        {"300 characters, .urt", std::string(296, 'p') + ".urt", 1, true},
        {"two characters", "ab", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaseRig<ScriptedUploadBox> rig{settings};
        rig.box.packetsPerPartition = {0};
        rig.state.urtMode = c.urtMode;
        for (const auto& info : partitionTable) {
            rig.window.ticked[info.optionId] = info.partition == Partition::FlashDatabase;
        }
        EXPECT_EQ(rig.upload(c.path).completed() ? 0 : 1, c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(rig.link.openCount(), 0);
            EXPECT_TRUE(rig.link.written().empty());
            EXPECT_EQ(rig.window.errorTexts().size(), 1u);
            EXPECT_EQ(rig.window.count("resizeControl"), 0);
            EXPECT_EQ(rig.shownWith, std::vector<std::string>{"--"});
        } else {
            EXPECT_EQ(rig.box.frames.size(), 1u);
            EXPECT_TRUE(rig.window.errorTexts().empty());
        }
    }
}

}  // namespace
}  // namespace vx20::test
