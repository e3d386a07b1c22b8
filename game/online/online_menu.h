#pragma once
// The ONLINE screen: HOST waits for a friend, JOIN opens the list of games on
// this network, recent addresses and a line to type one on, BACK returns to
// the title. Escape steps back a page instead of quitting. Each page is a
// screen request of its own, so the JOIN list starts afresh each time it opens.
// Init's argument is the page: ONLINE_PAGE (HOST chosen), JOIN_PAGE, or
// ONLINE_PAGE_AT_JOIN, the ONLINE page a step back from the JOIN list.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/menu/list_input.h"
#include "game/online/address_field.h"
#include "game/online/join_list.h"
#include "game/online/recent_addresses.h"
#include "game/scene/scene.h"

constexpr int ONLINE_PAGE = 0;
constexpr int JOIN_PAGE = 1;
constexpr int ONLINE_PAGE_AT_JOIN = 2;

// What HOST asks for: the command line's --no-port-mapping reaches it here.
struct HostChoice {
    bool mapPort = true;
};
// Set by the program once, before the first screen.
extern HostChoice g_hostChoice;

class OnlineMenu : public Scene {
public:
    OnlineMenu();
    ~OnlineMenu() override;

    void Init(int arg) override;
    void Draw() override;
    void Update() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool EscapeQuits() const override { return false; }

private:
    void OpenJoinPage();
    void ChooseOnlineItem();
    void ChooseJoinLine();
    void Join(const std::string& host, std::uint16_t port);
    bool Typing() const;
    void DrawOnlinePage();
    void DrawJoinPage();

    int page_ = ONLINE_PAGE;
    int item_ = 0;  // HOST, JOIN, BACK
    ListInput input_;
    std::unique_ptr<LanBrowser> browser_;
    std::optional<JoinList> joinList_;
    std::vector<std::string> recent_;
    AddressField typed_;
    std::string ourBuild_;
    std::string lineProblem_;  // why the chosen line cannot be joined
    int selectSound_ = -1;
    int enterSound_ = -1;
};
