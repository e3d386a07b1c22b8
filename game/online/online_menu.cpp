/*
 * Runs both pages of the ONLINE screen on one scene object, with page_ deciding which list
 * HandleMessage moves and which page Draw paints. Choices leave through RequestScene instead of
 * acting at once. HOST fills g_onlineRequest for the online scene, while JOIN asks for this scene
 * again with JOIN_PAGE, whose Init opens a LAN browser and builds the join list. While the JOIN
 * page is up, Update services the browser each tick and refreshes the list. A chosen address line
 * ends in Join, which stores the address among the recent ones and starts the online scene.
 */
#include "game/online/online_menu.h"

#include <cstdio>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "game/net/session.h"
#include "game/platform/clipboard.h"
#include "game/online/online_play.h"
#include "game/platform/clock.h"
#include "game/platform/fonts.h"
#include "game/platform/graphics.h"
#include "game/platform/messages.h"
#include "game/platform/sound.h"

// Defined here with mapPort true until the program sets it.
HostChoice g_hostChoice;

namespace {

constexpr D3DCOLOR WHITE = 0xFFFFFFFF;
constexpr D3DCOLOR DIM = 0xFF808080;
constexpr D3DCOLOR CHOSEN = 0xFFFFE040;
constexpr D3DCOLOR WARNING = 0xFFFF6060;
constexpr RECT TITLE_BOX{0, 40, SCREEN_WIDTH, 100};
constexpr RECT HELP_BOX{0, 560, SCREEN_WIDTH, 590};
constexpr const char* ONLINE_ITEMS[] = {"HOST", "JOIN", "BACK"};
constexpr int ONLINE_ITEM_COUNT = 3;
// HOST_ITEM and JOIN_ITEM index ONLINE_ITEMS; the only other index, 2, is BACK.
constexpr int HOST_ITEM = 0;
constexpr int JOIN_ITEM = 1;
// The JOIN list: lines of the middle font, as many as fit between title and help.
constexpr int LIST_TOP = 120;
constexpr int LINE_HEIGHT = 34;
// Twelve lines of 34 from LIST_TOP 120 end at 528, just above the problem line drawn from 530.
constexpr int VISIBLE_LINES = 12;

RECT LineBox(int top, int height)
{
    return RECT{0, top, SCREEN_WIDTH, top + height};
}

// Only records the next scene and the argument its Init will receive; nothing here switches
// scenes.
void RequestScene(int scene, int arg)
{
    g_nextSceneArg = arg;
    g_nextScene = scene;
}

}  // namespace

OnlineMenu::OnlineMenu() = default;
OnlineMenu::~OnlineMenu() = default;

void OnlineMenu::Init(int arg)
{
    selectSound_ = LoadSound("selSnd.wav");
    enterSound_ = LoadSound("entSnd.wav");
    // Passed to JoinLines on every refresh; lines marked otherBuild are refused in ChooseJoinLine.
    ourBuild_ = ThisBuild().build;
    // JOIN_PAGE opens the list. ONLINE_PAGE_AT_JOIN stays on the ONLINE page but starts with JOIN
    // chosen. ONLINE_PAGE keeps the default item, HOST.
    if (arg == JOIN_PAGE)
        OpenJoinPage();
    if (arg == ONLINE_PAGE_AT_JOIN)
        item_ = JOIN_ITEM;
}

void OnlineMenu::OpenJoinPage()
{
    page_ = JOIN_PAGE;
    browser_ = std::make_unique<LanBrowser>();
    recent_ = ReadRecentAddresses(RECENT_ADDRESSES_FILE);
    // joinList_ must exist before Typing or DrawJoinPage read it on this page; Update rebuilds its
    // lines from the browser afterwards.
    joinList_.emplace(JoinLines(browser_->Games(), ourBuild_, recent_));
    lineProblem_.clear();
}

void OnlineMenu::Update()
{
    // The player-1 gamepad's buttons and stick reach HandleMessage now.
    PollJoysticks();
    // Only the JOIN page services the browser. Each tick the lines are rebuilt from the games
    // found so far and handed to Refresh.
    if (page_ == JOIN_PAGE && browser_) {
        browser_->Service(timeGetTime());
        joinList_->Refresh(JoinLines(browser_->Games(), ourBuild_, recent_));
    }
}

bool OnlineMenu::Typing() const
{
    // True only while the typed-address line is chosen on the JOIN page. HandleMessage then offers
    // keyboard keys to the address field first.
    return page_ == JOIN_PAGE && joinList_->Chosen().kind == JoinLine::Kind::Typed;
}

LRESULT OnlineMenu::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Joystick messages carry JOYSTICK_MESSAGE_FLAG in lParam, so they never reach the address
    // field.
    const bool fromKeyboard = message == WM_KEYDOWN && (lParam & JOYSTICK_MESSAGE_FLAG) == 0;
    // A key the field consumes goes no further, so typing into the address does not also move the
    // list. Keys it leaves fall through to input_.
    if (Typing() && fromKeyboard &&
        typed_.Key(wParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, ClipboardText))
        return 0;
    const ListKey key = input_.Read(message, wParam, lParam, Typing());
    if (key == ListKey::None)
        return 0;
    if (key == ListKey::Up || key == ListKey::Down) {
        const int step = key == ListKey::Up ? -1 : 1;
        // Wraps around: Up on HOST gives (0 - 1 + 3) % 3 = 2, which is BACK.
        if (page_ == ONLINE_PAGE)
            item_ = (item_ + step + ONLINE_ITEM_COUNT) % ONLINE_ITEM_COUNT;
        else
            joinList_->Move(step);
        // Any move clears the last refusal, so its warning does not stay under a different line.
        lineProblem_.clear();
        PlaySound(false, selectSound_);
        return 0;
    }
    // On JOIN, Back requests this scene again at ONLINE_PAGE_AT_JOIN, so the ONLINE page returns
    // with JOIN chosen. On the ONLINE page, Back goes to the title menu.
    if (key == ListKey::Back) {
        if (page_ == JOIN_PAGE)
            RequestScene(OnlineMenuScene, ONLINE_PAGE_AT_JOIN);
        else
            RequestScene(MenuScene, 0);
        return 0;
    }
    // Every remaining key is a choice. The enter sound plays before the item or line is acted on,
    // even when that line is a heading or is then refused.
    PlaySound(false, enterSound_);
    if (page_ == ONLINE_PAGE)
        ChooseOnlineItem();
    else
        ChooseJoinLine();
    return 0;
}

void OnlineMenu::ChooseOnlineItem()
{
    if (item_ == HOST_ITEM) {
        // The command line's --lockstep holds for every session.
        const bool lockstep = g_onlineRequest.lockstep;
        // The reset keeps an earlier JOIN's address from lingering, and an empty address makes the
        // online scene host. Only the lockstep flag survives the reset.
        g_onlineRequest = OnlineRequest{};
        g_onlineRequest.mapPort = g_hostChoice.mapPort;
        g_onlineRequest.lockstep = lockstep;
        RequestScene(OnlineScene, 0);
    } else if (item_ == JOIN_ITEM) {
        RequestScene(OnlineMenuScene, JOIN_PAGE);
    } else {
        RequestScene(MenuScene, 0);
    }
}

void OnlineMenu::ChooseJoinLine()
{
    const JoinLine& line = joinList_->Chosen();
    switch (line.kind) {
    case JoinLine::Kind::Game:
    case JoinLine::Kind::Recent: {
        // A game of another build is refused with a message instead of being joined.
        if (line.otherBuild) {
            lineProblem_ = "THAT GAME IS ANOTHER VERSION OF TOVRENIX";
            return;
        }
        std::string why;
        // An address that does not parse leaves the page as it is and shows no message.
        const std::optional<NetAddress> address = ParseNetAddress(line.address, &why);
        if (address)
            Join(address->host, address->port);
        return;
    }
    case JoinLine::Kind::Typed:
        // Check gives an address only for valid text; otherwise nothing happens here, and
        // DrawJoinPage shows the field's Problem.
        if (const std::optional<NetAddress> address = typed_.Check())
            Join(address->host, address->port);
        return;
    case JoinLine::Kind::Back:
        RequestScene(OnlineMenuScene, ONLINE_PAGE_AT_JOIN);
        return;
    // Headings only label the list; choosing one does nothing.
    case JoinLine::Kind::Heading:
        return;
    }
}

void OnlineMenu::Join(const std::string& host, std::uint16_t port)
{
    std::string why;
    // A failure to remember the address is only logged, and the join goes ahead.
    if (!RememberAddress(RECENT_ADDRESSES_FILE, host + ":" + std::to_string(port), &why))
        std::fprintf(stderr, "TOVRENIX: the address could not be kept among the recent ones: %s\n", why.c_str());
    // host and port fill the new request; only the lockstep setting carries over from the previous
    // one.
    g_onlineRequest = OnlineRequest{host, port, false, g_onlineRequest.lockstep};
    RequestScene(OnlineScene, 0);
}

void OnlineMenu::Draw()
{
    // Nothing is drawn until the graphics device is ready.
    if (!g_graphicsReady)
        return;
    ClearScene(0x00000000);
    BeginScene();
    if (page_ == ONLINE_PAGE)
        DrawOnlinePage();
    else
        DrawJoinPage();
    EndScene();
    Present();
}

void OnlineMenu::DrawOnlinePage()
{
    DrawText(g_fontLarge, "ONLINE", TITLE_BOX, DT_CENTER_VCENTER, WHITE);
    for (int i = 0; i < ONLINE_ITEM_COUNT; ++i) {
        const bool chosen = i == item_;
        const std::string text = chosen ? std::string("> ") + ONLINE_ITEMS[i] + " <" : ONLINE_ITEMS[i];
        // Items are stacked 70 apart from y 220: HOST at 220–280, JOIN at 290–350, BACK at
        // 360–420.
        DrawText(g_fontLarge, text.c_str(), LineBox(220 + i * 70, 60), DT_CENTER_VCENTER, chosen ? CHOSEN : WHITE);
    }
    DrawText(g_fontSmall, "UP/DOWN CHOOSE, NEXT OR ENTER GOES, ESCAPE GOES BACK", HELP_BOX, DT_CENTER_VCENTER,
             DIM);
}

void OnlineMenu::DrawJoinPage()
{
    DrawText(g_fontLarge, "JOIN", TITLE_BOX, DT_CENTER_VCENTER, WHITE);
    const std::vector<JoinLine>& lines = joinList_->Lines();
    const int count = static_cast<int>(lines.size());
    // The window of lines follows the choice.
    const int first = std::max(0, std::min(joinList_->ChosenIndex() - VISIBLE_LINES / 2, count - VISIBLE_LINES));
    for (int i = first; i < std::min(count, first + VISIBLE_LINES); ++i) {
        const JoinLine& line = lines[static_cast<std::size_t>(i)];
        const bool chosen = i == joinList_->ChosenIndex();
        std::string text = line.text;
        // The typed line shows the field's text once it is chosen or holds text. The caret appears
        // only while the line is chosen.
        if (line.kind == JoinLine::Kind::Typed && (chosen || !typed_.Text().empty()))
            text = "ADDRESS: " + typed_.Text() + (chosen ? "_" : "");
        if (chosen)
            text = "> " + text + " <";
        // Headings and lines of another build stay dim even when chosen.
        const D3DCOLOR colour = line.kind == JoinLine::Kind::Heading || line.otherBuild ? DIM
                                : chosen                                                 ? CHOSEN
                                                                                         : WHITE;
        DrawText(line.kind == JoinLine::Kind::Heading ? g_fontSmall : g_fontMiddle, text.c_str(),
                 LineBox(LIST_TOP + (i - first) * LINE_HEIGHT, LINE_HEIGHT), DT_CENTER_VCENTER, colour);
    }
    // A refusal from ChooseJoinLine takes precedence over the address field's own problem.
    std::string problem = lineProblem_;
    if (problem.empty() && Typing())
        problem = typed_.Problem();
    if (!problem.empty())
        DrawText(g_fontSmall, problem.c_str(), LineBox(530, 24), DT_CENTER_VCENTER, WARNING);
    const char* help = Typing() ? "TYPE HOST:PORT, CTRL+V PASTES, ENTER JOINS, ESCAPE GOES BACK"
                                : "UP/DOWN CHOOSE, NEXT OR ENTER JOINS, ESCAPE GOES BACK";
    DrawText(g_fontSmall, help, HELP_BOX, DT_CENTER_VCENTER, DIM);
}
