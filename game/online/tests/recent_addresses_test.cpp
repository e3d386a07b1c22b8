#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/online/recent_addresses.h"

namespace fs = std::filesystem;

namespace {

class RecentAddressesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tovrenix-recent-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / RECENT_ADDRESSES_FILE;
    }
    void TearDown() override
    {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Remember(const std::string& address)
    {
        std::string why;
        ASSERT_TRUE(RememberAddress(file, address, &why)) << address << ": " << why;
    }

    fs::path folder;
    fs::path file;
};

using List = std::vector<std::string>;

TEST_F(RecentAddressesTest, NewestFirstEachOnceAtMostEight)
{
    EXPECT_EQ(ReadRecentAddresses(file), List{}) << "no file yet";
    for (int i = 1; i <= 10; ++i)
        Remember("10.0.0." + std::to_string(i) + ":4000");
    List expected;
    for (int i = 10; i >= 3; --i)
        expected.push_back("10.0.0." + std::to_string(i) + ":4000");
    EXPECT_EQ(ReadRecentAddresses(file), expected);

    // Joined again: moved to the top, not listed twice, and none of the others lost.
    Remember("10.0.0.5:4000");
    EXPECT_EQ(ReadRecentAddresses(file), (List{"10.0.0.5:4000", "10.0.0.10:4000", "10.0.0.9:4000", "10.0.0.8:4000",
                                               "10.0.0.7:4000", "10.0.0.6:4000", "10.0.0.4:4000", "10.0.0.3:4000"}));
    // A name is kept in lower case, and the default port is written out.
    Remember("Host.Example");
    const List now = ReadRecentAddresses(file);
    ASSERT_EQ(now.size(), RECENT_ADDRESS_COUNT);
    EXPECT_EQ(now[0], "host.example:27461");
    EXPECT_EQ(now[1], "10.0.0.5:4000");
    EXPECT_EQ(std::count(now.begin(), now.end(), "10.0.0.5:4000"), 1);
    EXPECT_EQ(now.back(), "10.0.0.4:4000");
    EXPECT_FALSE(fs::exists(folder / (std::string(RECENT_ADDRESSES_FILE) + ".tmp")));
}

TEST_F(RecentAddressesTest, GarbageLinesAreSkipped)
{
    const std::string longHost(ADDRESS_LENGTH_LIMIT, 'a');
    Write("10.0.0.1:4000\r\n"
          "\n"
          "10.0.0.2:70000\n"           // no such port
          "10.0.0.3:\n"                // no port after the colon
          ":4000\n"                    // no host
          "a b:4000\n"                 // a space
          "evil;rm -rf:4000\n"         // not a host name
          + longHost + ":1\n" +        // too long
          std::string("\xff\xfe\0\x01:5\n", 7) +
          "10.0.0.1:4000\n"            // listed already
          "[::1]:4000\n"
          "game.example:27461");       // no line break at the end
    EXPECT_EQ(ReadRecentAddresses(file), (List{"10.0.0.1:4000", "game.example:27461"}));

    // A huge file is read only in part, and a line cut by the limit is not taken.
    Write(std::string(1 << 20, 'x') + "\n10.0.0.9:4000\n");
    EXPECT_EQ(ReadRecentAddresses(file), List{});

    // Remembering over garbage keeps only the good lines.
    Write("junk junk\n10.0.0.7:4000\n");
    Remember("10.0.0.8:4000");
    EXPECT_EQ(Read(), "10.0.0.8:4000\n10.0.0.7:4000\n");
}

TEST_F(RecentAddressesTest, NotAnAddressIsNotKept)
{
    for (const char* bad : {"", "10.0.0.1:0", "a b", "10.0.0.1:x"}) {
        std::string why;
        EXPECT_FALSE(RememberAddress(file, bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecentAddressesTest, AFolderThatCannotBeWrittenKeepsTheOldListAndSaysWhy)
{
    Remember("10.0.0.1:4000");
    // A file where the folder should be: refused whoever runs the test.
    std::string why;
    EXPECT_FALSE(RememberAddress(file / "inside", "10.0.0.2:4000", &why));
    EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;

    // A read-only folder; root writes through any mode, so the check runs as nobody.
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(2);
            std::string reason;
            const bool kept = RememberAddress(file, "10.0.0.2:4000", &reason);
            const List list = ReadRecentAddresses(file);
            std::fprintf(stderr, "kept=%d first=%s why=%s\n", kept, list.empty() ? "" : list[0].c_str(),
                         reason.c_str());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "kept=0 first=10.0.0.1:4000 why=Permission denied\n");
}

}  // namespace
