#pragma once
// This machine's IPv4 addresses, to tell a friend who joins.
#include <string>
#include <vector>

// Every IPv4 address of an interface that is up, loopback excluded; empty
// when there is none or they cannot be read.
std::vector<std::string> LocalIPv4Addresses();
