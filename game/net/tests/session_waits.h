#pragma once
// Waiting on sessions in tests: every wait ends on an event, bounded.
#include <chrono>
#include <initializer_list>
#include <memory>

#include "game/net/session.h"

using Clock = std::chrono::steady_clock;

const NetIdentity SAME{PROTOCOL_VERSION, "test-build"};

// Generous: a loaded machine under the sanitizers can be slow, and every wait
// below ends on an event well before.
constexpr auto WAIT_LIMIT = std::chrono::seconds(30);

// Services every session until done() holds or the wait limit passes.
template <typename Done>
bool ServiceUntil(std::initializer_list<Session*> sessions, Done done)
{
    const auto limit = Clock::now() + WAIT_LIMIT;
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        for (Session* session : sessions)
            session->Service(1);
    }
    return true;
}

inline std::unique_ptr<Session> JoinLocal(const Session& host, NetIdentity identity = SAME, SessionLimits limits = {})
{
    return Session::Join("127.0.0.1", host.Port(), std::move(identity), limits);
}

inline bool Is(const std::unique_ptr<Session>& session, SessionState state)
{
    return session->State() == state;
}
