/*
 * Builds the lines of the JOIN screen and keeps one of them chosen. JoinLines lays them out in
 * order. The constructor chooses the first Recent line, or else the Typed line. Refresh follows
 * the chosen line into a new list by its kind and address, and falls back to its old place. Move
 * and Choosable step through the list and wrap at the ends, skipping headings.
 */
#include "game/online/join_list.h"

#include <algorithm>

namespace {

bool IsChoosable(const JoinLine& line)
{
    return line.kind != JoinLine::Kind::Heading;
}

// The same line in a new list: a game or a recent address by what it joins,
// the typed line and BACK by their kind.
bool SameLine(const JoinLine& a, const JoinLine& b)
{
    // Text is not compared, so a game whose shown text changes stays chosen. Typed and Back have
    // empty addresses, so their kind alone matches them.
    return a.kind == b.kind && a.address == b.address;
}

}  // namespace

std::vector<JoinLine> JoinLines(const std::vector<LanGame>& games, const std::string& ourBuild,
                                const std::vector<std::string>& recent)
{
    std::vector<JoinLine> lines;
    lines.push_back({JoinLine::Kind::Heading, "GAMES ON THIS NETWORK", "", false});
    for (const LanGame& game : games) {
        const std::string address = game.address + ":" + std::to_string(game.port);
        // Any buildId that differs from ourBuild marks the line, even one that is only newer.
        JoinLine line{JoinLine::Kind::Game, game.name + "  " + address, address, game.buildId != ourBuild};
        if (line.otherBuild)
            line.text += "  (OTHER VERSION)";
        lines.push_back(line);
    }
    // The note is a heading, so it can never be chosen.
    if (games.empty())
        lines.push_back({JoinLine::Kind::Heading, "(NONE FOUND YET)", "", false});
    if (!recent.empty()) {
        lines.push_back({JoinLine::Kind::Heading, "RECENT", "", false});
        for (const std::string& address : recent)
            lines.push_back({JoinLine::Kind::Recent, address, address, false});
    }
    lines.push_back({JoinLine::Kind::Typed, "TYPE AN ADDRESS", "", false});
    lines.push_back({JoinLine::Kind::Back, "BACK", "", false});
    return lines;
}

JoinList::JoinList(std::vector<JoinLine> lines) : lines_(std::move(lines))
{
    // Recent lines come before the Typed line, so this finds the first recent address when there
    // is one.
    const auto start = std::ranges::find_if(lines_, [](const JoinLine& line) {
        return line.kind == JoinLine::Kind::Recent || line.kind == JoinLine::Kind::Typed;
    });
    // The fallback is the first choosable line from the top.
    chosen_ = start != lines_.end() ? static_cast<int>(start - lines_.begin()) : Choosable(0, 1);
}

void JoinList::Refresh(std::vector<JoinLine> lines)
{
    // This is a copy, because the move below replaces the line it refers to.
    const JoinLine was = Chosen();
    const int place = chosen_;
    lines_ = std::move(lines);
    const auto same = std::ranges::find_if(lines_, [&was](const JoinLine& line) { return SameLine(line, was); });
    if (same != lines_.end()) {
        chosen_ = static_cast<int>(same - lines_.begin());
        return;
    }
    // The old place is clamped to the new end. For example, index 6 in a new list of 5 lines
    // becomes 4, and the search then moves down from there, wrapping.
    chosen_ = Choosable(std::min(place, static_cast<int>(lines_.size()) - 1), 1);
}

void JoinList::Move(int step)
{
    chosen_ = Choosable(chosen_ + step, step);
}

int JoinList::Choosable(int index, int step) const
{
    const int count = static_cast<int>(lines_.size());
    // Every list ends with the typed line and BACK, so a whole turn finds one.
    for (int tries = 0; tries < count; ++tries, index += step) {
        // The double modulo wraps negative indexes too, so -1 in 6 lines becomes 5.
        index = (index % count + count) % count;
        if (IsChoosable(lines_[static_cast<std::size_t>(index)]))
            return index;
    }
    // This is reached only when every line is a heading.
    return count - 1;
}
