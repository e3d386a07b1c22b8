/*
 * Wraps one ENet host that keeps at most one peer that counts: a host listens, a guest connects.
 * On connect both sides send Hello, and only a matching protocol and build move the session from
 * Handshaking to Connected; after that, packets are passed to onPacket. Service pumps ENet events,
 * then applies the join, hello and silence limits. Every way out goes through Finish, which
 * records the first SessionEnd and keeps the peer only while a disconnect with a reason still has
 * to go out. A host can fall back from Handshaking to Waiting; other states only move forward, to
 * Ended.
 */
#include "game/net/session.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/cli/version.h"

namespace {

constexpr std::size_t PEERS = 2;  // the player, and a slot to refuse one more
// Service reads channel 0 as Reliable and any other channel as Unreliable.
constexpr std::size_t CHANNELS = 2;
// ENet would take packets of up to 32 MB and hold as much in reassembly;
// no message of ours is near this, so a peer cannot make it hold more.
constexpr std::size_t PACKET_BYTES_MAX = 1024;
// Caps the data ENet holds in reassembly; LimitBuffers applies it together with the packet cap.
constexpr std::size_t WAITING_BYTES_MAX = 64 * 1024;

// Carried by ENet's disconnect, so that the other side knows why.
enum DisconnectReason : std::uint32_t { REASON_NONE = 0, REASON_LEFT = 1, REASON_BUSY = 2, REASON_VERSION = 3, REASON_OUT_OF_SYNC = 4 };

// enet_initialize runs once per process, however many sessions are made; a failure is remembered,
// so every later session ends at creation.
bool StartEnet()
{
    static bool ready = false;
    static std::once_flag once;
    std::call_once(once, [] {
        ready = enet_initialize() == 0;
        if (ready)
            std::atexit(enet_deinitialize);
        else
            std::fprintf(stderr, "tovrenix: the network library could not start\n");
    });
    return ready;
}

std::string VersionText(std::uint16_t protocol, const std::string& build)
{
    // For example, protocol 3 with build text B reads "3/B".
    return std::to_string(protocol) + "/" + build;
}

}  // namespace

NetIdentity ThisBuild()
{
    return {PROTOCOL_VERSION, BuildId()};
}

Session::Session(bool isHost, NetIdentity identity, SessionLimits limits)
    : isHost_(isHost),
      identity_(std::move(identity)),
      limits_(limits),
      state_(isHost ? SessionState::Waiting : SessionState::Connecting),
      startMs_(enet_time_get())
{
    // Cut to BUILD_ID_MAX so the length fits the hello's byte and array; the other side compares
    // the cut text.
    if (identity_.build.size() > BUILD_ID_MAX)
        identity_.build.resize(BUILD_ID_MAX);
}

std::unique_ptr<Session> Session::Host(std::uint16_t port, NetIdentity identity, SessionLimits limits)
{
    std::unique_ptr<Session> session(new Session(true, std::move(identity), limits));
    // Kept so that EndMessage can name the port even when listening fails.
    session->askedPort_ = port;
    // Every failure still returns a session, already Ended with its reason, so the caller shows
    // EndMessage rather than handling null.
    if (!StartEnet()) {
        session->Finish(SessionEnd::NoPort);
        return session;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Zero bandwidth limits leave ENet unthrottled.
    session->host_ = enet_host_create(&address, PEERS, CHANNELS, 0, 0);
    if (!session->host_) {
        std::fprintf(stderr, "tovrenix: cannot listen on UDP port %u\n", port);
        session->Finish(SessionEnd::NoPort);
        return session;
    }
    session->LimitBuffers();
    return session;
}

std::unique_ptr<Session> Session::Join(const std::string& address, std::uint16_t port, NetIdentity identity,
                                       SessionLimits limits)
{
    std::unique_ptr<Session> session(new Session(false, std::move(identity), limits));
    // Set before anything can fail, so the BadAddress and NoAnswer texts can name the target.
    session->target_ = address + ":" + std::to_string(port);
    if (!StartEnet()) {
        session->Finish(SessionEnd::NoAnswer);
        return session;
    }
    ENetAddress remote{};
    remote.port = port;
    if (enet_address_set_host(&remote, address.c_str()) != 0) {
        std::fprintf(stderr, "tovrenix: cannot resolve %s\n", address.c_str());
        session->Finish(SessionEnd::BadAddress);
        return session;
    }
    // A single peer slot, since the guest only ever connects to the host.
    session->host_ = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (session->host_) {
        session->LimitBuffers();
        session->peer_ = enet_host_connect(session->host_, &remote, CHANNELS, 0);
    }
    // Covers both a failed host and a failed connect, since peer_ stays null when host_ is null.
    if (!session->peer_) {
        std::fprintf(stderr, "tovrenix: cannot open a UDP socket to join %s\n", session->target_.c_str());
        session->Finish(SessionEnd::NoAnswer);
        return session;
    }
    // ENet would give up on its own earlier than the join limit.
    enet_peer_timeout(session->peer_, ENET_PEER_TIMEOUT_LIMIT, limits.joinMs, limits.joinMs);
    return session;
}

void Session::LimitBuffers()
{
    host_->maximumPacketSize = PACKET_BYTES_MAX;
    host_->maximumWaitingData = WAITING_BYTES_MAX;
}

Session::~Session()
{
    // Tells the other side only while a peer is handshaking or playing; the host is destroyed
    // after EndPolitely has flushed the disconnect.
    if (state_ == SessionState::Connected || state_ == SessionState::Handshaking)
        Leave();
    if (host_)
        enet_host_destroy(host_);
}

std::uint16_t Session::Port() const
{
    return host_ ? host_->address.port : 0;
}

std::string Session::EndMessage() const
{
    switch (end_) {
    case SessionEnd::None:
        return "";
    case SessionEnd::NoPort:
        return "CANNOT USE PORT " + std::to_string(askedPort_);
    case SessionEnd::BadAddress:
        return "UNKNOWN ADDRESS " + target_;
    case SessionEnd::NoAnswer:
        return "NO ANSWER FROM " + target_;
    case SessionEnd::Busy:
        return "THE HOST ALREADY HAS A PLAYER";
    case SessionEnd::Version:
        // The other version is UNKNOWN when this side ended on REASON_VERSION before the other's
        // hello reached it.
        return "DIFFERENT GAME VERSION: THIS " + VersionText(identity_.protocol, identity_.build) + ", OTHER " +
               (otherVersion_.empty() ? "UNKNOWN" : otherVersion_);
    case SessionEnd::OtherLeft:
        return "THE OTHER PLAYER LEFT";
    case SessionEnd::Lost:
        return "CONNECTION LOST";
    case SessionEnd::Left:
        return "YOU LEFT";
    case SessionEnd::OutOfSync:
        return "OUT OF SYNC";
    }
    return "";
}

void Session::Service(std::uint32_t waitMs)
{
    if (!host_)
        return;
    ENetEvent event;
    // Bounded: a flood of packets cannot hold the frame here for ever.
    for (int handled = 0; handled < 256; ++handled) {
        // Only the first call waits up to waitMs; later ones pass 0 and only drain what has
        // already arrived.
        const int result = enet_host_service(host_, &event, handled == 0 ? waitMs : 0);
        // Zero means no event and a negative value an error; both end the loop.
        if (result <= 0)
            break;
        // Once ended, ENet still runs so that a refusal or a leave goes out
        // after what was sent before it.
        if (state_ == SessionState::Ended) {
            // ENet hands received packets to the caller, so they are destroyed even when ignored.
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            continue;
        }
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            OnConnect(event.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            // The packet is destroyed right after this call, so onPacket must not keep the span.
            OnReceive(event.peer, {event.packet->data, event.packet->dataLength},
                      event.channelID == 0 ? Channel::Reliable : Channel::Unreliable);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            OnDisconnect(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    // Runs after the events, so packets handled in this call already count as heard.
    if (state_ != SessionState::Ended)
        CheckTimeouts();
}

void Session::OnConnect(ENetPeer* peer)
{
    // A newcomer on the host while a peer is in is refused with BUSY if that peer is Connected;
    // otherwise the still-silent peer is dropped and the newcomer takes its place.
    if (isHost_ && peer_ && peer != peer_) {
        if (state_ == SessionState::Connected) {
            enet_peer_disconnect(peer, REASON_BUSY);
            return;
        }
        // One that has said nothing yet must not keep a real player out.
        LetGo(REASON_BUSY);
    }
    peer_ = peer;
    // Replaces ENet's default timeout for this peer with silenceMs as both the minimum and the
    // maximum.
    enet_peer_timeout(peer_, ENET_PEER_TIMEOUT_LIMIT, limits_.silenceMs, limits_.silenceMs);
    state_ = SessionState::Handshaking;
    // handshakeMs_ starts the hello limit, and heardMs_ starts the silence count from the same
    // moment.
    handshakeMs_ = enet_time_get();
    heardMs_ = handshakeMs_;
    Hello hello;
    hello.protocol = identity_.protocol;
    hello.buildLength = static_cast<std::uint8_t>(identity_.build.size());
    // copy writes at most the array's size; buildLength tells how much of it counts.
    identity_.build.copy(hello.build.data(), hello.build.size());
    Send(hello, Channel::Reliable);
    Flush();
}

void Session::OnReceive(ENetPeer* peer, std::span<const std::uint8_t> bytes, Channel channel)
{
    // Packets from any other peer, such as a newcomer being refused, are ignored.
    if (peer != peer_)
        return;
    heardMs_ = enet_time_get();
    if (state_ == SessionState::Connected) {
        if (onPacket)
            onPacket(bytes, channel);
        return;
    }
    if (state_ != SessionState::Handshaking)
        return;
    // A hello names no frame, so an empty window is enough; any other message during the handshake
    // is ignored.
    const auto message = DecodeMessage(bytes, {});
    const Hello* hello = message ? std::get_if<Hello>(&*message) : nullptr;
    if (!hello)
        return;
    const std::string build(hello->build.data(), hello->buildLength);
    // Both the protocol and the exact build text must match.
    if (hello->protocol != identity_.protocol || build != identity_.build) {
        otherVersion_ = VersionText(hello->protocol, build);
        std::fprintf(stderr, "tovrenix: the other machine runs game version %s, this one %s\n",
                     otherVersion_.c_str(), VersionText(identity_.protocol, identity_.build).c_str());
        // Later: after our hello, so that the other side sees both versions.
        enet_peer_disconnect_later(peer_, REASON_VERSION);
        // Flush sends the hello queued earlier, then the disconnect; Finish keeps peer_ for
        // Version so that disconnect can still complete while Service runs.
        Flush();
        Finish(SessionEnd::Version);
        return;
    }
    state_ = SessionState::Connected;
}

void Session::OnDisconnect(ENetPeer* peer, std::uint32_t reason)
{
    if (peer != peer_)
        return;
    // Cleared first, so Finish does not reset a peer that ENet has already let go.
    peer_ = nullptr;
    // A guest that never got past connecting reads as no answer, whatever the reason.
    if (state_ == SessionState::Connecting) {
        Finish(SessionEnd::NoAnswer);
        return;
    }
    switch (reason) {
    case REASON_LEFT:
        Finish(SessionEnd::OtherLeft);
        break;
    case REASON_BUSY:
        Finish(SessionEnd::Busy);
        break;
    case REASON_VERSION:
        Finish(SessionEnd::Version);
        break;
    case REASON_OUT_OF_SYNC:
        Finish(SessionEnd::OutOfSync);
        break;
    // Zero and unknown reasons, as from an ENet timeout or a LetGo with REASON_NONE, read as a
    // lost connection.
    default:
        Finish(SessionEnd::Lost);
        break;
    }
}

void Session::CheckTimeouts()
{
    const std::uint32_t now = enet_time_get();
    // The guest's join limit runs from construction through Connecting and Handshaking; for
    // example, a joinMs of 5000 ends an unanswered join 5 s after Join.
    if (!isHost_ && state_ != SessionState::Connected && state_ != SessionState::Ended &&
        ENET_TIME_DIFFERENCE(now, startMs_) >= limits_.joinMs) {
        Finish(SessionEnd::NoAnswer);
        return;
    }
    // A player who connects and never says who he is frees the host again.
    if (isHost_ && peer_ && state_ == SessionState::Handshaking &&
        ENET_TIME_DIFFERENCE(now, handshakeMs_) >= limits_.helloMs) {
        LetGo(REASON_NONE);
        // The host does not end but waits again, so the next player can connect.
        state_ = SessionState::Waiting;
        return;
    }
    if (!peer_ || state_ != SessionState::Connected)
        return;
    // ENet's own time counts its acknowledgements, which come without a
    // packet of ours; 0 means it has seen none yet.
    std::uint32_t heard = heardMs_;
    if (peer_->lastReceiveTime != 0 && ENET_TIME_GREATER(peer_->lastReceiveTime, heard))
        heard = peer_->lastReceiveTime;
    // Example: with silenceMs 3000, a last packet or acknowledgement 3000 ms ago ends the session
    // as Lost.
    if (ENET_TIME_DIFFERENCE(now, heard) >= limits_.silenceMs)
        Finish(SessionEnd::Lost);
}

// Drops the host's peer that never said hello, telling it why, and frees its
// slot at once.
void Session::LetGo(std::uint32_t reason)
{
    // The notice goes out without waiting for acknowledgement, and the slot is freed at once; ENet
    // reports no disconnect event for it.
    enet_peer_disconnect_now(peer_, reason);
    peer_ = nullptr;
}

void Session::Finish(SessionEnd end)
{
    // The first end wins, and later calls keep its reason.
    if (state_ == SessionState::Ended)
        return;
    state_ = SessionState::Ended;
    end_ = end;
    // Version, Left and OutOfSync keep peer_ so that their queued disconnect still goes out while
    // Service runs after the end; every other end resets the peer at once, without notice.
    if (peer_ && end != SessionEnd::Version && end != SessionEnd::Left && end != SessionEnd::OutOfSync) {
        enet_peer_reset(peer_);
        peer_ = nullptr;
    }
}

bool Session::Send(const Message& message, Channel channel)
{
    // Waiting, Connecting and Ended sessions drop the message and return false.
    if (!peer_ || (state_ != SessionState::Connected && state_ != SessionState::Handshaking))
        return false;
    const EncodedMessage encoded = EncodeMessage(message);
    const std::uint32_t flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(encoded.bytes.data(), encoded.size, flags);
    if (!packet)
        return false;
    if (enet_peer_send(peer_, static_cast<enet_uint8>(channel), packet) != 0) {
        // On failure ENet did not take the packet, so it is destroyed here; on success ENet owns
        // it.
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void Session::Flush()
{
    // Does nothing when no ENet host was created.
    if (host_)
        enet_host_flush(host_);
}

void Session::Leave()
{
    EndPolitely(REASON_LEFT, SessionEnd::Left);
}

void Session::LeaveOutOfSync()
{
    EndPolitely(REASON_OUT_OF_SYNC, SessionEnd::OutOfSync);
}

// The reason travels with the disconnect itself, so the other side learns
// it even when it never reads a message sent before.
void Session::EndPolitely(std::uint32_t reason, SessionEnd end)
{
    // Only a peer that is handshaking or playing is told; Finish comes after, so peer_ survives
    // for Left and OutOfSync.
    if (peer_ && (state_ == SessionState::Connected || state_ == SessionState::Handshaking)) {
        enet_peer_disconnect(peer_, reason);
        Flush();
    }
    Finish(end);
}

std::uint64_t Session::BytesSent() const
{
    // ENet's running total for the host, or 0 when no host exists.
    return host_ ? host_->totalSentData : 0;
}

std::uint64_t Session::BytesReceived() const
{
    return host_ ? host_->totalReceivedData : 0;
}
