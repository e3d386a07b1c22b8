/*
 * Checks what AddressForFriend tells a friend in three cases: a PortMapping whose single fake
 * method reports Mapped, one that reports Refused, and no mapping at all. Router builds that fake
 * method. Its map function answers at once with a fixed external address and the given result, and
 * its unmap function does nothing. AwaitAnswer polls Result until it leaves Working, and only then
 * is the address asked for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/online/friend_address.h"

namespace {

using namespace std::chrono_literals;

// A router that answers result at once; mapped to 203.0.113.7.
MappingMethod Router(MappingResult result)
{
    return {"FAKE",
            [result](std::uint16_t port, MappingDeadline, std::string& external) {
                external = "203.0.113.7:" + std::to_string(port);
                return result;
            },
            [](std::uint16_t) {}};
}

// Until the workers have answered; bounded, a loaded machine is far quicker.
void AwaitAnswer(const PortMapping& mapping)
{
    // The loop ends on the answer; the 30 s cap makes a worker that never answers fail the test
    // instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (mapping.Result() == MappingResult::Working && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    ASSERT_NE(mapping.Result(), MappingResult::Working);
}

// Of these four, the expected list below holds only the first three, each with ":4000" added.
const std::vector<std::string> LOCAL = {"192.168.1.20", "10.0.0.5", "172.17.0.1", "172.18.0.1"};

TEST(FriendAddress, TheMappedAddressWhenTheRouterMadeOne)
{
    PortMapping mapping(4000, {Router(MappingResult::Mapped)}, 10s);
    AwaitAnswer(mapping);
    const FriendAddress told = AddressForFriend(&mapping, LOCAL, 4000);
    // When mapped, the external address is the only one given, and the note still names the LAN
    // address for a friend nearby.
    EXPECT_EQ(told.addresses, std::vector<std::string>{"203.0.113.7:4000"});
    EXPECT_NE(told.note.find("FROM ANYWHERE"), std::string::npos) << told.note;
    EXPECT_NE(told.note.find("192.168.1.20:4000"), std::string::npos) << told.note;
}

TEST(FriendAddress, ThisMachinesAddressesOtherwiseSayingWhichOneAFriendOutsideNeeds)
{
    const std::vector<std::string> shown = {"192.168.1.20:4000", "10.0.0.5:4000", "172.17.0.1:4000"};
    {
        SCOPED_TRACE("no router asked");
        const FriendAddress told = AddressForFriend(nullptr, LOCAL, 4000);
        EXPECT_EQ(told.addresses, shown);
        EXPECT_NE(told.note.find("ROUTER'S PUBLIC ADDRESS"), std::string::npos) << told.note;
        EXPECT_NE(told.note.find("UDP PORT 4000"), std::string::npos) << told.note;
    }
    {
        SCOPED_TRACE("the router refused");
        PortMapping mapping(4000, {Router(MappingResult::Refused)}, 10s);
        AwaitAnswer(mapping);
        const FriendAddress told = AddressForFriend(&mapping, LOCAL, 4000);
        EXPECT_EQ(told.addresses, shown);
        // Here the note breaks its line between ROUTER'S and PUBLIC ADDRESS, unlike the case with
        // no router asked.
        EXPECT_NE(told.note.find("ROUTER'S\nPUBLIC ADDRESS"), std::string::npos) << told.note;
    }
    {
        SCOPED_TRACE("no address at all");
        const FriendAddress told = AddressForFriend(nullptr, {}, 4000);
        EXPECT_TRUE(told.addresses.empty());
        EXPECT_NE(told.note.find("NO NETWORK ADDRESS"), std::string::npos) << told.note;
    }
}

}  // namespace
