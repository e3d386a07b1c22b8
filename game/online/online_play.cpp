/*
 * Drives one online session as a scene in three phases. Init opens the session as host or joiner
 * from g_onlineRequest and wraps it in a NetPeer with a fresh host start. When hosting, it also
 * maps a port and announces the game on the LAN. Each Update services the peer, then either waits
 * in Connect for the start or plays one tick of the NetMatch built once the peer has started.
 * HandleMessage turns player 1's keys and pad into held and pressed bits, which TakeLocalInput
 * hands to the match. SaveRecording drops the match after finishing it, so the replay is saved
 * only once.
 */
#include "game/online/online_play.h"

#include <cstdio>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "game/menu/list_input.h"
#include "game/net/local_addresses.h"
#include "game/online/friend_address.h"
#include "game/online/net_record.h"
#include "game/platform/clipboard.h"
#include "game/platform/clock.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"
#include "game/platform/random.h"
#include "game/replay/replay_store.h"

// Filled by the ONLINE menu before this scene starts. Init reads it, and later steps read it again
// for the port and the lockstep flag.
OnlineRequest g_onlineRequest;

namespace {

// After a second of holding, the player is told why nothing moves.
constexpr std::uint32_t HOLD_NOTICE_TICKS = 60;
constexpr D3DCOLOR WHITE = 0xFFFFFFFF;
constexpr D3DCOLOR ADDRESS_COLOUR = 0xFFFFE040;
constexpr RECT TEXT_BOX{0, 180, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr RECT NOTICE_BOX{0, 40, SCREEN_WIDTH, 100};
// Asking the router never takes longer than this.
constexpr std::chrono::milliseconds PORT_MAPPING_LIMIT{4000};

}  // namespace

OnlinePlay::OnlinePlay() = default;

// Saving here too keeps the replay of a match left without EndWith. After EndWith, match_ is
// already gone and nothing is saved twice.
OnlinePlay::~OnlinePlay()
{
    SaveRecording();
}

void OnlinePlay::Init(int)
{
    // A copy of the player's own settings, read only for player 1's keys, pad and buttons.
    own_ = g_settings;
    const NetIdentity identity = ThisBuild();
    std::unique_ptr<Session> session;
    if (g_onlineRequest.address.empty()) {
        session = Session::Host(g_onlineRequest.port, identity);
        // A host whose session has already ended gets no mapping or announcement; Connect then
        // ends with the session's message.
        if (session->State() != SessionState::Ended) {
            if (g_onlineRequest.mapPort)
                portMapping_ =
                    std::make_unique<PortMapping>(g_onlineRequest.port, RouterMethods(), PORT_MAPPING_LIMIT);
            announcer_ = std::make_unique<LanAnnouncer>(LanHostName(), g_onlineRequest.port, identity.build);
        }
        waitingText_ = "WAITING FOR A PLAYER ON PORT " + std::to_string(g_onlineRequest.port);
        // Read once here for the addresses shown to the friend and copied with C.
        localAddresses_ = LocalIPv4Addresses();
    } else {
        session = Session::Join(g_onlineRequest.address, g_onlineRequest.port, identity);
        waitingText_ = "CONNECTING TO " + g_onlineRequest.address + ":" + std::to_string(g_onlineRequest.port);
    }
    // The host's options are the keys '1'..'5' held as the match is agreed.
    peer_ = std::make_unique<NetPeer>(std::move(session), HostStart(FreshSeed(), 0, timeGetTime()));
    // Rollback unless the request asks for lockstep; Connect later picks the matching NetStep for
    // the NetMatch.
    peer_->SetRollback(!g_onlineRequest.lockstep);
}

void OnlinePlay::Update()
{
    // The peer is serviced on every tick in every phase, including after the end.
    peer_->Service(0);
    switch (phase_) {
    case Phase::Connecting:
        Connect();
        break;
    case Phase::Playing:
        PlayFrame();
        break;
    case Phase::Ended:
        break;
    }
}

void OnlinePlay::Connect()
{
    // The game is announced only while connecting; the announcer is dropped once the match starts
    // or the session ends.
    if (announcer_)
        announcer_->Service();
    if (peer_->GetSession().State() == SessionState::Ended) {
        EndWith(peer_->GetSession().EndMessage());
        return;
    }
    if (!peer_->Started()) {
        // Bit k is set while key FIRST_OPTION_KEY + k is down (GetKeyState below zero). Sampling
        // every tick means the keys held at the moment the match is agreed are the ones that
        // count.
        std::uint8_t startKeys = 0;
        for (int k = 0; k < OPTION_KEY_COUNT; ++k)
            startKeys |= static_cast<std::uint8_t>((GetKeyState(FIRST_OPTION_KEY + k) < 0) << k);
        peer_->SetHostStartKeys(startKeys);
        return;
    }
    // A game under way is no longer offered to the JOIN lists.
    announcer_.reset();
    // Recorded as both machines play it, so that both replays are the same.
    match_ = std::make_unique<NetMatch>(*peer_, true, g_onlineRequest.lockstep ? NetStep::Lockstep : NetStep::Rollback);
    phase_ = Phase::Playing;
}

void OnlinePlay::PlayFrame()
{
    // The player's joystick is read here, off the input the match plays from.
    PollJoysticks();
    // The match calls TakeLocalInput only when an input is due, so presses gathered between due
    // ticks build up in pressed_.
    switch (match_->Tick([this] { return TakeLocalInput(); })) {
    case NetFrame::Held:
        // Rollback holds only once the window of guesses is used up.
        ++heldTicks_;
        break;
    case NetFrame::Slowed:
        break;
    case NetFrame::Ended:
        EndWith(peer_->GetSession().EndMessage());
        return;
    case NetFrame::OutOfSync:
        EndWith("OUT OF SYNC");
        return;
    case NetFrame::Played:
        heldTicks_ = 0;
        break;
    }
    // A correction of frames played before may begin the quit on any tick.
    if (match_->Match().quitFrame != 0)
        LeaveMatch();
}

void OnlinePlay::LeaveMatch()
{
    // Both machines see the same frame; the player whose 'M' or NEXT came
    // first (the host's before the guest's) is the one who left.
    const NetInput* inputs = match_->QuitInputs();
    // M, or a press of NEXT, which is bit PRESSED_SHIFT + NEXT.
    const NetInput leaving = static_cast<NetInput>(PRESSED_M | 1u << (PRESSED_SHIFT + NEXT));
    const int side = peer_->GetSession().IsHost() ? 0 : 1;
    // The host's input is checked first, so when both sides pressed, the host is the leaver; when
    // neither input shows a press, this side is taken as the leaver. For example, a guest seeing M
    // in inputs[0] gets leaver 0, not its side 1, and reports that the other player left.
    const int leaver = (inputs[0] & leaving) != 0 ? 0 : (inputs[1] & leaving) != 0 ? 1 : side;
    if (leaver != side) {
        EndWith("THE OTHER PLAYER LEFT");
        return;
    }
    // The leaver leaves the session and goes straight to the title menu, with no end message.
    peer_->GetSession().Leave();
    phase_ = Phase::Ended;
    g_nextSceneArg = 0;
    g_nextScene = MenuScene;
}

NetInput OnlinePlay::TakeLocalInput()
{
    // Held keyboard bits plus the presses gathered since the last input. Pad buttons add held bits
    // only from their state at this moment.
    NetInput input = held_ | pressed_;
    // A negative controller mode means player 1 uses no pad, so only keyboard bits count.
    const std::int32_t device = own_.controlerMode[0];
    for (int action = 0; action < ACTION_COUNT; ++action) {
        if (device >= 0 && GetJoyButtonState(device, own_.joyButton[0][action]))
            input |= static_cast<NetInput>(1u << action);
    }
    // Presses are cleared once given, so each press travels in exactly one input.
    pressed_ = 0;
    return input;
}

void OnlinePlay::EndWith(const std::string& message)
{
    // Only the first ending counts: later calls neither log nor replace the message.
    if (phase_ == Phase::Ended)
        return;
    std::fprintf(stderr, "tovrenix: %s\n", message.c_str());
    endMessage_ = message + "\n\nPRESS A KEY";
    // phase_ is set before SaveRecording drops match_, so Draw never reaches the Playing branch
    // without a match.
    phase_ = Phase::Ended;
    SaveRecording();
    peer_->GetSession().Leave();
    portMapping_.reset();
    announcer_.reset();
}

void OnlinePlay::BackToOnlineMenu()
{
    // Reached only while connecting, when no match exists yet, so there is no replay to save.
    peer_->GetSession().Leave();
    g_nextSceneArg = 0;
    g_nextScene = OnlineMenuScene;
}

void OnlinePlay::CopyFriendAddress()
{
    const FriendAddress friendAddress = AddressForFriend(portMapping_.get(), localAddresses_, g_onlineRequest.port);
    // Only the first friend address is copied, even when several are shown.
    if (friendAddress.addresses.empty())
        copiedText_ = "NO ADDRESS TO COPY";
    else if (CopyToClipboard(friendAddress.addresses.front()))
        copiedText_ = "COPIED " + friendAddress.addresses.front();
    else
        copiedText_ = "THE CLIPBOARD COULD NOT BE USED";
}

void OnlinePlay::SaveRecording()
{
    if (match_)
        SaveReplayInBackground(match_->Finish(), TwoPlayers, false);
    match_.reset();
}

LRESULT OnlinePlay::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool fromJoystick = (lParam & JOYSTICK_MESSAGE_FLAG) != 0;
    // Once the session has ended, any key-down returns to the ONLINE menu.
    if (message == WM_KEYDOWN && phase_ == Phase::Ended) {
        g_nextSceneArg = 0;
        g_nextScene = OnlineMenuScene;
        return 0;
    }
    // A player with a gamepad alone leaves the wait with NEXT: nothing else
    // waits for it here.
    if (message == WM_KEYDOWN && phase_ == Phase::Connecting && fromJoystick &&
        ListInput().Read(message, wParam, lParam) == ListKey::Choose) {
        BackToOnlineMenu();
        return 0;
    }
    if (message == WM_KEYDOWN && phase_ == Phase::Connecting && !fromJoystick) {
        if (wParam == VK_ESCAPE) {
            BackToOnlineMenu();
            return 0;
        }
        // Only the host shows an address, so only the host copies one.
        if (wParam == 'C' && peer_->GetSession().IsHost())
            CopyFriendAddress();
    }
    if (message != WM_KEYDOWN && message != WM_KEYUP)
        return 0;
    const bool down = message == WM_KEYDOWN;
    for (int action = 0; action < ACTION_COUNT; ++action) {
        // A pad message counts when lParam, without the flag, names player 1's pad and wParam is
        // that action's button. A key counts when it is player 1's key for the action.
        const bool mine = fromJoystick ? (own_.controlerMode[0] >= 0 &&
                                          (lParam & ~JOYSTICK_MESSAGE_FLAG) == own_.controlerMode[0] &&
                                          static_cast<int>(wParam) == own_.joyButton[0][action])
                                       : static_cast<int>(wParam) == own_.keyCode[0][action];
        if (!mine)
            continue;
        // Only keys keep held state here; pad buttons only add presses here, and TakeLocalInput
        // reads them as held.
        if (!fromJoystick)
            held_ = down ? held_ | (1u << action) : held_ & ~(1u << action);
        if (down)
            pressed_ |= static_cast<NetInput>(1u << (PRESSED_SHIFT + action));
    }
    if (down && !fromJoystick) {
        if (wParam == VK_F1)
            pressed_ |= PRESSED_F1;
        if (wParam == VK_F2)
            pressed_ |= PRESSED_F2;
        if (wParam == 'M')
            pressed_ |= PRESSED_M;
    }
    return 0;
}

void OnlinePlay::Draw()
{
    if (phase_ == Phase::Playing) {
        match_->Match().DrawPicture();
        // The notice is drawn over the match's picture, before the frame is presented.
        if (heldTicks_ >= HOLD_NOTICE_TICKS) {
            BeginScene();
            DrawText(g_fontMiddle, "WAITING FOR THE OTHER PLAYER", NOTICE_BOX, DT_CENTER_VCENTER, WHITE);
            EndScene();
        }
        Present();
        return;
    }
    if (phase_ == Phase::Ended) {
        DrawLines(endMessage_);
        return;
    }
    // The host is shown the addresses to give its friend; the joiner is shown where it connects.
    if (peer_->GetSession().IsHost()) {
        DrawHostWaiting();
        return;
    }
    DrawLines(waitingText_ + "\n\nESCAPE OR THE PAD'S NEXT GOES BACK");
}

void OnlinePlay::DrawHostWaiting()
{
    const FriendAddress friendAddress = AddressForFriend(portMapping_.get(), localAddresses_, g_onlineRequest.port);
    ClearScene(0x00000000);
    BeginScene();
    int top = 40;
    // top advances by the height DrawText returns plus a gap, so each block starts below the last.
    top += DrawText(g_fontSmall, waitingText_.c_str(), {0, top, SCREEN_WIDTH, top + 30}, DT_CENTER, WHITE) + 16;
    const char* give = friendAddress.addresses.size() > 1 ? "GIVE YOUR FRIEND ONE OF THESE ADDRESSES:"
                                                          : "GIVE YOUR FRIEND THIS ADDRESS:";
    top += DrawText(g_fontSmall, give, {0, top, SCREEN_WIDTH, top + 30}, DT_CENTER, WHITE) + 8;
    for (const std::string& address : friendAddress.addresses)
        top += DrawText(g_fontLarge, address.c_str(), {0, top, SCREEN_WIDTH, top + 60}, DT_CENTER, ADDRESS_COLOUR);
    top += 16;
    DrawText(g_fontSmall, friendAddress.note.c_str(), {0, top, SCREEN_WIDTH, SCREEN_HEIGHT}, DT_CENTER, WHITE);
    const std::string footer =
        (copiedText_.empty() ? std::string() : copiedText_ + "\n") + "C COPIES THE ADDRESS, ESCAPE OR THE PAD'S NEXT GOES BACK";
    DrawText(g_fontSmall, footer.c_str(), {0, 530, SCREEN_WIDTH, SCREEN_HEIGHT}, DT_CENTER, WHITE);
    EndScene();
    Present();
}

void OnlinePlay::DrawLines(const std::string& text)
{
    ClearScene(0x00000000);
    BeginScene();
    DrawText(g_fontSmall, text.c_str(), TEXT_BOX, DT_CENTER, WHITE);
    EndScene();
    Present();
}
