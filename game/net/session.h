#pragma once
// A network session with one other machine over ENet (IPv4): the host waits
// for one player, the guest joins it. Both send their versions at once and
// refuse a peer whose versions differ; a host refuses any further player once
// one has said hello (a newcomer replaces one that has not). A session ends
// with one message for the player (EndMessage).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/cli/build_fingerprint.h"
#include "game/net/net_message.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

constexpr std::uint16_t DEFAULT_PORT = 27461;
// Bump when the messages or the lockstep change.
constexpr std::uint16_t PROTOCOL_VERSION = 1;

// What both machines must share to play together: the same protocol, the
// same build and what the world depends on beyond it.
struct NetIdentity {
    std::uint16_t protocol = PROTOCOL_VERSION;
    std::string build;
    BuildFingerprint machine;
};
// This program's identity: the protocol, the build id it was compiled with
// and this machine's fingerprint.
NetIdentity ThisBuild();

struct SessionLimits {
    std::uint32_t joinMs = 15000;     // a guest gives up joining after this
    std::uint32_t silenceMs = 10000;  // no packet for this long: the connection is lost
    // A peer that connects must say hello within this, or the host lets it
    // go. A real guest's hello may need ENet's fourth copy (sent 0.5, 1.5 and
    // 3.5 s after the first): when the first is lost with the guest's answer
    // to the connection, the second comes before that answer is resent and
    // the host's ENet refuses it, so one more loss leaves only the fourth.
    std::uint32_t helloMs = 4000;
};

enum class SessionState { Waiting, Connecting, Handshaking, Connected, Ended };

enum class SessionEnd {
    None,
    NoPort,         // the host could not take its port
    BadAddress,     // the guest's address does not resolve
    NoAnswer,       // joining gave up
    Busy,           // the host already has a player
    Version,        // the versions differ
    OtherLeft,      // the other player ended the session
    Lost,           // nothing heard for too long
    Left,           // this side ended it
    OutOfSync,      // the two machines' matches differ
};

enum class Channel : std::uint8_t { Reliable = 0, Unreliable = 1 };

class Session {
public:
    // Waits for a player on port (0: any free port; see Port()).
    static std::unique_ptr<Session> Host(std::uint16_t port, NetIdentity identity, SessionLimits limits = {});
    // Joins the host at address:port; address is an IPv4 address or a name.
    static std::unique_ptr<Session> Join(const std::string& address, std::uint16_t port, NetIdentity identity,
                                         SessionLimits limits = {});
    // Leaves politely when still connected.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool IsHost() const { return isHost_; }
    // The local port (the host's listening port).
    std::uint16_t Port() const;
    SessionState State() const { return state_; }
    SessionEnd End() const { return end_; }
    // The line to show once the session ended, e.g. "CONNECTION LOST".
    std::string EndMessage() const;

    // Handles every pending network event, waiting at most waitMs for the
    // first. Packets of the connected peer after the handshake go to
    // onPacket with their channel. Keep calling it after the end too, so
    // that a refusal reaches the other side.
    void Service(std::uint32_t waitMs);
    std::function<void(std::span<const std::uint8_t>, Channel)> onPacket;

    // Queues a message for the peer; false when not connected.
    bool Send(const Message& message, Channel channel);
    // Sends what is queued now rather than at the next Service.
    void Flush();
    // Ends the session politely: the other side learns that this player left.
    void Leave();
    // Ends it because the matches differ: the other side learns that too.
    void LeaveOutOfSync();

    // ENet's own count of bytes, headers included.
    std::uint64_t BytesSent() const;
    std::uint64_t BytesReceived() const;

private:
    Session(bool isHost, NetIdentity identity, SessionLimits limits);
    void LimitBuffers();
    void Finish(SessionEnd end);
    void EndPolitely(std::uint32_t reason, SessionEnd end);
    void OnConnect(ENetPeer* peer);
    void OnReceive(ENetPeer* peer, std::span<const std::uint8_t> bytes, Channel channel);
    void OnDisconnect(ENetPeer* peer, std::uint32_t reason);
    void LetGo(std::uint32_t reason);
    void CheckTimeouts();

    bool isHost_;
    NetIdentity identity_;
    SessionLimits limits_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    SessionState state_;
    SessionEnd end_ = SessionEnd::None;
    std::uint16_t askedPort_ = 0;  // the host's port as asked, for the refusal
    std::string target_;           // the guest's "address:port"
    // What differs from the peer, one line each, for the refusal.
    std::vector<std::string> versionDifferences_;
    std::uint32_t startMs_ = 0;
    std::uint32_t handshakeMs_ = 0;
    // When the peer was last heard from, by this session itself: ENet's own
    // lastReceiveTime stays 0 on a guest until an acknowledgement comes.
    std::uint32_t heardMs_ = 0;
};
