#include "common/installpath.h"
#include "common/layout.h"
#include "common/memregistry.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallPathTest, OnlyPathsFromADriveOrAShareAreFull)
{
    struct Case {
        const char* path;
        bool full;
    };
    const Case cases[] = {
        {"C:\\Apps\\Orvanta\\", true},
        {"c:\\", true},
        {"D:/Tools/Orv/", true},
        {"C:\\Program Files\\Orvanta\\", true},
        {"\\\\server\\share\\Orvanta\\", true},
        {"\\\\server\\share", true},
        {"Orvanta\\", false},                 // relative to the working folder
        {"..\\Orvanta\\", false},
        {"\\Orvanta\\", false},               // the current drive's root
        {"C:Orvanta\\", false},               // the current folder of drive C
        {"", false},
        {"\\\\", false},
        {"\\\\server\\", false},
        {"\\\\server\\\\x", false},
        {"\\\\\\share\\", false},
        {"\\\\?\\C:\\Orvanta\\", false},
        {"\\\\.\\C:\\", false},
        {"C:\\Orv\"anta\\", false},           // would end a quoted command line early
        {"C:\\Orv|anta\\", false},
        {"C:\\Orvanta\\file:stream\\", false},
        {"C:\\Orv\tanta\\", false},
        {"1:\\Orvanta\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
}

TEST(InstallPathTest, ReadersTakeOnlyAFullPathEndingInABackslash)
{
    struct Case {
        const char* what;
        uint32_t type;
        std::string data;
        bool taken;
    };
    const Case cases[] = {
        {"as the installer writes it", RegSz, std::string("C:\\Apps\\Orvanta\\", 17), true},
        {"without its zero", RegSz, "C:\\Apps\\", true},
        {"relative", RegSz, std::string("Orvanta\\", 9), false},
        {"without the final backslash", RegSz, std::string("C:\\Apps", 8), false},
        {"empty", RegSz, std::string("", 1), false},
        {"not text", RegBinary, std::string("C:\\Apps\\", 9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemRegistry reg;
        RegKey key = reg.CreateKey(OptionsKeyPath);
        reg.SetValue(key, InstallPathValue, c.type, c.data.data(), uint32_t(c.data.size()));
        std::string folder = "unchanged";
        EXPECT_EQ(ReadInstallPath(reg, key, folder), c.taken);
        if (c.taken)
            EXPECT_EQ(folder, c.data.substr(0, c.data.find('\0')));
        else
            EXPECT_EQ(folder, "unchanged");
        reg.CloseKey(key);
    }
    MemRegistry empty;
    std::string folder;
    EXPECT_FALSE(ReadInstallPath(empty, 0, folder));  // no Options key
}

}  // namespace
