#pragma once
// The online screen: waits for a player (host) or joins one (guest), then
// plays a two-player match with the other machine, by rollback unless asked
// for lockstep, and shows what ended the session until a key is pressed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/settings/settings.h"
#include "game/net/lan_discovery.h"
#include "game/net/net_peer.h"
#include "game/net/port_mapping.h"
#include "game/online/net_match.h"
#include "game/scene/scene.h"

// Host when address is empty, else join address:port.
struct OnlineRequest {
    std::string address;
    std::uint16_t port = DEFAULT_PORT;
    bool mapPort = true;  // the host asks the router to open its port
    bool lockstep = false;  // wait for the other's input instead of rolling back
};
// Set by the program before it asks for the online screen.
extern OnlineRequest g_onlineRequest;

class OnlinePlay : public Scene {
public:
    OnlinePlay();
    // Saves the replay; leaves the session politely if it is still on.
    ~OnlinePlay() override;

    void Init(int arg) override;
    void Draw() override;
    void Update() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Escape steps back to the ONLINE screen while waiting and after the end;
    // in the match it quits, as everywhere else.
    bool EscapeQuits() const override { return phase_ == Phase::Playing; }

private:
    enum class Phase { Connecting, Playing, Ended };
    void Connect();
    void PlayFrame();
    // The match began its way back to the title: one player left it.
    void LeaveMatch();
    void EndWith(const std::string& message);
    // Leaves the session and goes back to the ONLINE screen.
    void BackToOnlineMenu();
    // The address a friend needs, on the clipboard.
    void CopyFriendAddress();
    // Saves the match's replay off the frame loop, once.
    void SaveRecording();
    NetInput TakeLocalInput();
    void DrawLines(const std::string& text);
    void DrawHostWaiting();

    Settings own_;  // this player's settings; the match plays with side keys
    std::unique_ptr<NetPeer> peer_;
    std::unique_ptr<PortMapping> portMapping_;
    // Answers the JOIN lists on this network while the host waits.
    std::unique_ptr<LanAnnouncer> announcer_;
    std::vector<std::string> localAddresses_;
    std::string copiedText_;  // what the last copy said, shown under the address
    std::unique_ptr<NetMatch> match_;
    Phase phase_ = Phase::Connecting;
    std::string endMessage_;
    std::string waitingText_;
    std::uint32_t heldTicks_ = 0;
    NetInput held_ = 0;
    NetInput pressed_ = 0;
};
