#pragma once
// The lines of the JOIN screen and the one chosen: the games found on this
// network, the recent addresses, the line to type an address on, and BACK.
// Headings are shown but never chosen. The choice stays on its line while
// games come and go around it.
#include <string>
#include <vector>

#include "game/net/lan_discovery.h"

struct JoinLine {
    enum class Kind { Heading, Game, Recent, Typed, Back };
    Kind kind = Kind::Heading;
    std::string text;     // as shown
    std::string address;  // Game and Recent: "HOST:PORT" to join
    // A game of another build: shown, never joined (the handshake would refuse it).
    bool otherBuild = false;
    bool operator==(const JoinLine&) const = default;
};

// The lines in order: a heading and the games on this network (a line saying
// none was found yet when there is none), a heading and the recent addresses
// when there are any, the typed-address line, BACK.
std::vector<JoinLine> JoinLines(const std::vector<LanGame>& games, const std::string& ourBuild,
                                const std::vector<std::string>& recent);

class JoinList {
public:
    // The first lines; the choice starts on the newest recent address, or on
    // the typed line when there is none.
    explicit JoinList(std::vector<JoinLine> lines);
    // New lines (games found or gone): the choice stays on the same line when
    // it is still there, else on the line now at its place.
    void Refresh(std::vector<JoinLine> lines);
    // One line up (-1) or down (+1), over the headings, round from one end to the other.
    void Move(int step);

    const std::vector<JoinLine>& Lines() const { return lines_; }
    int ChosenIndex() const { return chosen_; }
    const JoinLine& Chosen() const { return lines_[static_cast<std::size_t>(chosen_)]; }

private:
    // The nearest line from index on, in the step's direction, that can be chosen.
    int Choosable(int index, int step) const;

    std::vector<JoinLine> lines_;
    int chosen_ = 0;
};
