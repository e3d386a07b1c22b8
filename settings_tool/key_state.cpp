#include "settings_tool/key_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "common/input/virtual_keys.h"

namespace {

constexpr int KEY_CODE_COUNT = 256;
// X11 and Wayland key codes are the Linux evdev codes plus 8.
constexpr quint32 EVDEV_OFFSET = 8;
constexpr std::uint16_t DOWN_BIT = 0x8000;
constexpr std::uint16_t PRESSED_BIT = 0x0001;
// X sends a held key's auto-repeat as a release and a press that Qt does not
// flag, both at once. A release of a physical key waits and is dropped when a
// press of the same key comes meanwhile; a hand cannot let go of a key and
// strike it again this fast.
constexpr std::chrono::milliseconds RELEASE_DELAY{KEY_RELEASE_DELAY_MS};

using Clock = std::chrono::steady_clock;

struct DelayedRelease {
    quint32 scanCode;
    int vk;  // the key's code if its press was not seen
    Clock::time_point due;
};

std::array<bool, KEY_CODE_COUNT> keyDown{};
// The code each physical key gave when pressed, by native scan code, 0 while
// it is up: a code of two keys (either Shift) stays down while one of them is,
// and a key lets go of the code it pressed even if the layout changed.
std::array<int, 768> heldCode{};
std::array<bool, KEY_CODE_COUNT> pressedSinceQuery{};
std::vector<DelayedRelease> delayedReleases;
// Codes down when a hold ended: their events reach no widget until they are
// up, so a key held through a capture, Escape above all, acts on nothing.
std::array<bool, KEY_CODE_COUNT> heldThroughHold{};
std::function<void()> holdCallback;
bool holding = false;

bool IsKeyCode(int vk) { return vk > 0 && vk < KEY_CODE_COUNT; }

void Press(int vk)
{
    if (!IsKeyCode(vk))
        return;
    keyDown[vk] = true;
    pressedSinceQuery[vk] = true;
}

void Release(int vk)
{
    if (!IsKeyCode(vk))
        return;
    keyDown[vk] = false;
    heldThroughHold[vk] = false;
}

void ReleaseAll()
{
    keyDown.fill(false);
    heldThroughHold.fill(false);
    heldCode.fill(0);
    delayedReleases.clear();
}

int VirtualKeyOf(const QKeyEvent& event)
{
    // Letters and punctuation by what the key types in the layout, as the
    // game reads them; the keypad's keys type some of them but keep their own.
    if (!(event.modifiers() & Qt::KeypadModifier)) {
        if (const int vk = VirtualKeyFromCharacter(event.key()))
            return vk;
    }
    if (event.nativeScanCode() > EVDEV_OFFSET) {
        if (const int vk = VirtualKeyFromEvdev(static_cast<int>(event.nativeScanCode() - EVDEV_OFFSET)))
            return vk;
    }
    return VirtualKeyFromQtKey(event.key());
}

int VirtualKeyOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    case Qt::BackButton: return VK_XBUTTON1;
    case Qt::ForwardButton: return VK_XBUTTON2;
    default: return 0;
    }
}

// Key events without a native scan code (the offscreen platform) are not told
// apart by their key.
bool HasPhysicalKey(const QKeyEvent& key)
{
    return key.nativeScanCode() > EVDEV_OFFSET && key.nativeScanCode() < heldCode.size();
}

// The code a key event stands for: the one its physical key pressed, if any.
int CodeOfKeyEvent(const QKeyEvent& key)
{
    if (HasPhysicalKey(key) && heldCode[key.nativeScanCode()] != 0)
        return heldCode[key.nativeScanCode()];
    return VirtualKeyOf(key);
}

// A code stays down while another physical key still holds it.
void ReleaseCode(int vk)
{
    if (std::ranges::find(heldCode, vk) == heldCode.end())
        Release(vk);
}

void ReleasePhysicalKey(quint32 scanCode, int vk)
{
    int& held = heldCode[scanCode];
    vk = held != 0 ? held : vk;
    held = 0;
    ReleaseCode(vk);
}

// Matches the delayed release of one physical key.
auto OfKey(quint32 scanCode)
{
    return [scanCode](const DelayedRelease& release) { return release.scanCode == scanCode; };
}

void ApplyDueReleases()
{
    if (delayedReleases.empty())
        return;
    const Clock::time_point now = Clock::now();
    std::erase_if(delayedReleases, [now](const DelayedRelease& release) {
        if (release.due > now)
            return false;
        ReleasePhysicalKey(release.scanCode, release.vk);
        return true;
    });
}

void PressKey(const QKeyEvent& key)
{
    const int vk = VirtualKeyOf(key);
    if (HasPhysicalKey(key)) {
        // A release of this key still waiting was auto-repeat: the key never went up.
        std::erase_if(delayedReleases, OfKey(key.nativeScanCode()));
        heldCode[key.nativeScanCode()] = vk;
    }
    Press(vk);
}

void ReleaseKey(const QKeyEvent& key)
{
    if (!HasPhysicalKey(key)) {
        ReleaseCode(VirtualKeyOf(key));
        return;
    }
    // Seen again on its way up to the parents, the release keeps its first time.
    if (std::ranges::none_of(delayedReleases, OfKey(key.nativeScanCode())))
        delayedReleases.push_back({key.nativeScanCode(), VirtualKeyOf(key), Clock::now() + RELEASE_DELAY});
}

// Records the event; true when it is keyboard or mouse input. An event seen
// again on its way up to the parent widgets only records the same state again.
bool Record(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
        PressKey(static_cast<const QKeyEvent&>(event));
        return true;
    case QEvent::KeyRelease: {
        // Auto-repeat flagged as such sends a release and a press for a key
        // still held; unflagged, the release is delayed instead.
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (!key.isAutoRepeat())
            ReleaseKey(key);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        Press(VirtualKeyOf(static_cast<const QMouseEvent&>(event).button()));
        return true;
    case QEvent::MouseButtonRelease:
        Release(VirtualKeyOf(static_cast<const QMouseEvent&>(event).button()));
        return true;
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    case QEvent::ApplicationStateChange:
        // Releases that happen while another program has the keyboard never
        // arrive; a key left down here would stall every later capture.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            ReleaseAll();
        return false;
    default:
        return false;
    }
}

bool IsKeyHeldThroughHold(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    const int vk = CodeOfKeyEvent(static_cast<const QKeyEvent&>(event));
    return IsKeyCode(vk) && heldThroughHold[vk];
}

class KeyTracker : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent* event) override
    {
        ApplyDueReleases();
        const bool heldKey = IsKeyHeldThroughHold(*event);
        if (!Record(*event))
            return false;
        if (!holding)
            return heldKey;
        holdCallback();
        return true;
    }
};

}  // namespace

void StartKeyTracking()
{
    static KeyTracker* tracker = nullptr;
    if (tracker)
        return;
    tracker = new KeyTracker(qApp);
    qApp->installEventFilter(tracker);
}

std::uint16_t GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk >= KEY_CODE_COUNT)
        return 0;
    ApplyDueReleases();
    const std::uint16_t state = (keyDown[vk] ? DOWN_BIT : 0) | (pressedSinceQuery[vk] ? PRESSED_BIT : 0);
    pressedSinceQuery[vk] = false;
    return state;
}

int VirtualKeyFromQtKey(int qtKey)
{
    // Letters and punctuation are Qt keys by their characters; digits share
    // their codes with Qt's.
    if (const int vk = VirtualKeyFromCharacter(qtKey))
        return vk;
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    static constexpr std::pair<int, int> keys[] = {
        {Qt::Key_Space, VK_SPACE},      {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},
        {Qt::Key_Escape, VK_ESCAPE},    {Qt::Key_Tab, VK_TAB},          {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL},
        {Qt::Key_Alt, VK_MENU},         {Qt::Key_AltGr, VK_MENU},       {Qt::Key_Meta, 0x5B},
        {Qt::Key_Menu, 0x5D},           {Qt::Key_Left, VK_LEFT},        {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},        {Qt::Key_PageUp, VK_PRIOR},
        {Qt::Key_PageDown, VK_NEXT},    {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},
        {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Print, VK_SNAPSHOT},
        {Qt::Key_Pause, VK_PAUSE},      {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_NumLock, VK_NUMLOCK},
        {Qt::Key_ScrollLock, VK_SCROLL},
    };
    for (const auto& [key, vk] : keys)
        if (key == qtKey)
            return vk;
    return 0;
}

UserInputHold::UserInputHold(std::function<void()> onInput)
{
    holdCallback = std::move(onInput);
    holding = true;
}

UserInputHold::~UserInputHold()
{
    holding = false;
    holdCallback = nullptr;
    heldThroughHold = keyDown;
}
