/*
 * Builds the settings dialog from widgets whose object names are their template ids, so Control
 * finds any of them by number. OnInitDialog reads each section of the settings file into the
 * controls, falling back to the game's Settings defaults, and OK gathers the controls back through
 * ValuesFromControls and writes the whole file. A capture button runs WaitForCode, a nested event
 * loop in which key_state's UserInputHold hands every key and mouse event to a pass function while
 * a timer polls as well. ReleaseThenPress makes each pass wait until nothing is down before taking
 * the lowest code pressed, and the capturing flag keeps closeEvent from closing the dialog
 * meanwhile.
 */
#include "settings_tool/config_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>
#include <system_error>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "settings_tool/key_state.h"

namespace {

// Each control's object name is one of these ids written in decimal.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_WINDOW = 1000;
constexpr int IDC_FULL_SCREEN = 1001;
constexpr int IDC_THICK_LINES = 1002;
constexpr int IDC_COLOUR_MARKS = 1003;
constexpr int IDC_ITERATIONS = 1004;
constexpr int IDC_EFFECTS = 1005;
constexpr int IDC_MUSIC_VOLUME = 1029;
constexpr int IDC_EFFECTS_VOLUME = 1030;
constexpr int DEVICE_COMBO[2] = {1009, 1006};
// A code label's id is its base for the player plus the action index; with action index 2, player
// 1's keyboard label is 3002 and joystick label 5002.
constexpr int KEY_LABEL_BASE[2] = {2000, 3000};
constexpr int JOY_LABEL_BASE[2] = {4000, 5000};

// LowestKeyDown checks codes 0 to 239 only, so codes from 240 up to the 256 that key_state tracks
// are never captured.
constexpr int KEY_CODES_SCANNED = 240;
// Timer period of a capture wait: a joystick press, which sends no Qt event, is seen within about
// this many milliseconds.
constexpr int CAPTURE_POLL_MS = 10;
// Only this much of a control's text is read as a number.
constexpr int INTEGER_TEXT_MAX = 9;

// Dialog units in pixels. The template's 9-point font is narrow; the faces
// found here draw each Japanese glyph a full 12 pixels wide, so units are
// wider than that font's 1.5 pixels to let every caption show whole.
QRect DialogRect(int x, int y, int width, int height)
{
    // Width scales by 2 and height by 1.625: the whole dialog, DialogRect(0, 0, 371, 239), comes
    // to 742 by qRound(388.375) = 388 pixels.
    return {qRound(x * 2.0), qRound(y * 1.625), qRound(width * 2.0), qRound(height * 1.625)};
}

// One row of capture buttons, top to bottom in the dialog.
struct CodeRow {
    Action action;
    // Top of the row's buttons in dialog units; each code label sits 4 units lower.
    int y;
    const char* arrow;
    int buttons[4];  // in the order of CODE_COLUMNS
};
constexpr CodeRow CODE_ROWS[] = {
    {UP, 42, "↑", {1010, 1023, 1007, 1017}},    {RIGHT, 61, "→", {1013, 1024, 1008, 1018}},
    {DOWN, 80, "↓", {1014, 1025, 1011, 1019}},  {LEFT, 99, "←", {1015, 1026, 1012, 1020}},
    {NEXT, 119, "A", {1027, 1028, 1021, 1022}},
};

// Where a column's buttons and code labels go, whose player they serve and whether they capture
// keys or joystick buttons.
struct CodeColumn {
    int buttonX;
    int labelX;
    int player;
    bool joystick;
};
// Player 1's keyboard and joystick columns, then player 2's; CodeRow::buttons is indexed by
// position here.
constexpr CodeColumn CODE_COLUMNS[4] = {{20, 77, 0, false}, {101, 157, 0, true}, {200, 257, 1, false}, {281, 337, 1, true}};

// The creation order of the template, which is the tab order.
constexpr int TAB_ORDER[] = {1,    2,    1006, 1007, 1008, 1011, 1012, 1017, 1018, 1019, 1020, 1021, 1022, 1004,
                             1005, 1002, 1003, 1029, 1030, 1009, 1010, 1013, 1014, 1015, 1023, 1024, 1025, 1026, 1027, 1028};

// An item's position is its combo index, which ModeComboIndex and the written modeIndex rely on;
// JOYSTICK1_ITEM and JOYSTICK2_ITEM must stay equal to the positions of the two joystick items.
const char* const DEVICE_ITEMS[] = {"Keyboard", "Mouse", "Joystick1", "Joystick2"};
constexpr int JOYSTICK1_ITEM = 2;
constexpr int JOYSTICK2_ITEM = 3;

// Joystick messages have no handler in the dialog.
LRESULT IgnoreMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Given the dialog as a plain pointer, reports whether it is the active window; joystickReceiver
// carries it.
bool DialogInFront(void* dialog) { return static_cast<QWidget*>(dialog)->isActiveWindow(); }

// The leading integer of a control's text as the C library's %d reads it;
// none when there is none.
std::optional<std::int32_t> IntegerFromText(const QString& text)
{
    // Only the first nine characters are scanned, signs and spaces included: "1234567890" reads as
    // 123456789.
    const QString head = text.left(INTEGER_TEXT_MAX);
    qsizetype i = 0;
    while (i < head.size() && head[i].isSpace())
        ++i;
    const bool negative = i < head.size() && head[i] == u'-';
    if (i < head.size() && (head[i] == u'-' || head[i] == u'+'))
        ++i;
    // Needs a digit right after the optional sign: " +7x" gives 7, while "-" or "abc" gives none.
    if (i == head.size() || head[i] < u'0' || head[i] > u'9')
        return std::nullopt;
    // Nine characters cannot overflow 32 bits.
    std::int32_t value = 0;
    // Stops at the first non-digit; the largest result, 999999999, fits in 32 bits.
    for (; i < head.size() && head[i] >= u'0' && head[i] <= u'9'; ++i)
        value = value * 10 + (head[i].unicode() - u'0');
    return negative ? -value : value;
}

// The selected item, or -1 when none is, or when its text was typed over.
int SelectedItem(const QComboBox& combo)
{
    const int index = combo.currentIndex();
    // In the editable combo, text typed over the item no longer equals its text: typing "Joy" over
    // "Joystick1" gives -1.
    return index >= 0 && combo.currentText() == combo.itemText(index) ? index : -1;
}

// The game's window icon: blocks of the four colours in the divided well.
QIcon MakeDialogIcon()
{
    QPixmap icon(32, 32);
    icon.fill(Qt::black);
    QPainter painter(&icon);
    // Left, right and bottom walls, and a divider from y 12 down to the floor.
    for (const QRect& wall : {QRect(0, 0, 2, 32), QRect(30, 0, 2, 32), QRect(0, 30, 32, 2), QRect(15, 12, 2, 18)})
        painter.fillRect(wall, Qt::white);
    const std::pair<QPoint, QColor> blocks[] = {
        {{3, 20}, Qt::red}, {{4, 9}, Qt::green}, {{19, 20}, Qt::cyan}, {{18, 3}, Qt::yellow}};
    // Each block is a 10 by 10 square with a 2-pixel coloured rim around a black inside.
    for (const auto& [corner, colour] : blocks) {
        painter.fillRect(QRect(corner, QSize(10, 10)), colour);
        painter.fillRect(QRect(corner + QPoint(2, 2), QSize(6, 6)), Qt::black);
    }
    return QIcon(icon);
}

// Key and joystick waits share their two steps: first nothing may be down,
// then the lowest code down is taken.
class ReleaseThenPress {
public:
    // Until a call sees nothing down, returns none; that call also returns none, and every later
    // call returns whatever is lowest down. A key held when the capture starts is thus waited out,
    // not taken.
    std::optional<int> Pass(std::optional<int> lowestDown)
    {
        // Once set, released stays set for the life of this object; each capture makes a new one.
        if (!released) {
            released = !lowestDown;
            return std::nullopt;
        }
        return lowestDown;
    }

private:
    bool released = false;
};

// Tests the down bit of each code in turn; each GetAsyncKeyState call also clears that code's
// pressed-since-query bit, for codes up to the first one down.
std::optional<int> LowestKeyDown()
{
    for (int vk = 0; vk < KEY_CODES_SCANNED; ++vk)
        if (GetAsyncKeyState(vk) & 0x8000)
            return vk;
    return std::nullopt;
}

std::optional<int> LowestJoyButtonDown(int joystick)
{
    for (int button = 0; button < JOY_BUTTON_COUNT; ++button)
        if (GetJoyButtonState(joystick, button))
            return button;
    return std::nullopt;
}

}  // namespace

// The title hint with CustomizeWindowHint gives a title bar without close, minimise or maximise
// buttons.
CTOVRENIXConfigDlg::CTOVRENIXConfigDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_hIcon(MakeDialogIcon()),
      joystickReceiver{IgnoreMessage, this, DialogInFront}
{
    // The font values start as the game's own, so a file without them still gets them written on
    // OK.
    const Settings gameDefaults;
    fontName = gameDefaults.fontName;
    smallFont = gameDefaults.smallFont;
    middleFont = gameDefaults.middleFont;
    largeFont = gameDefaults.largeFont;

    setWindowTitle("TOVRENIXConfig");
    setFont(QFont("MS UI Gothic", 9));
    setFixedSize(DialogRect(0, 0, 371, 239).size());
    // Controls must exist before SetTabOrder links them by id.
    CreateControls();
    SetTabOrder();
    // Installs the application-wide event filter, once per program, whose state GetAsyncKeyState
    // and WaitForCode's hold read.
    StartKeyTracking();
}

void CTOVRENIXConfigDlg::CreateControls()
{
    CreateGeneralControls();
    CreatePlayerControls(0);
    CreatePlayerControls(1);
    CreateCodeRows();
}

void CTOVRENIXConfigDlg::CreateGeneralControls()
{
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(IDOK));
    ok->setGeometry(DialogRect(314, 215, 50, 16));
    // As the default button, Enter anywhere activates OK; CaptureKey refuses to start while Enter
    // is down for this reason.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnClickedOk(); });

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QString::number(IDCANCEL));
    cancel->setGeometry(DialogRect(257, 215, 50, 16));
    // Cancel closes without writing, leaving the file as it was.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* general = new QGroupBox(tr("General"), this);
    general->setGeometry(DialogRect(7, 149, 357, 60));
    // Group boxes are not the parents of their controls, which stay direct children of the dialog
    // for Control's lookup; lowering keeps the frame behind them.
    general->lower();

    (new QLabel(tr("Screen mode"), this))->setGeometry(DialogRect(17, 167, 68, 12));
    // The handlers set both radios, so neither toggles by itself.
    auto* fullScreen = new QRadioButton(tr("Full screen"), this);
    fullScreen->setObjectName(QString::number(IDC_FULL_SCREEN));
    fullScreen->setGeometry(DialogRect(28, 181, 57, 18));
    connect(fullScreen, &QRadioButton::clicked, this, [this] { OnClickedFullScreen(); });
    auto* window = new QRadioButton(tr("Window"), this);
    window->setObjectName(QString::number(IDC_WINDOW));
    window->setGeometry(DialogRect(87, 181, 57, 18));
    connect(window, &QRadioButton::clicked, this, [this] { OnClickedWindow(); });
    for (QRadioButton* radio : {fullScreen, window}) {
        // Auto-exclusion off lets the click handlers set both radios themselves without Qt
        // toggling them first.
        radio->setAutoExclusive(false);
        // Click focus keeps the radios out of the tab chain.
        radio->setFocusPolicy(Qt::ClickFocus);
    }

    (new QLabel(tr("Physics detail"), this))->setGeometry(DialogRect(147, 165, 53, 11));
    // Free text; on OK only its leading integer is kept, the game's default when there is none.
    auto* iterations = new QLineEdit(this);
    iterations->setObjectName(QString::number(IDC_ITERATIONS));
    iterations->setGeometry(DialogRect(207, 163, 40, 12));
    (new QLabel(tr("per frame"), this))->setGeometry(DialogRect(251, 165, 40, 11));

    (new QLabel(tr("Explosion bits"), this))->setGeometry(DialogRect(147, 187, 55, 11));
    auto* effects = new QLineEdit(this);
    effects->setObjectName(QString::number(IDC_EFFECTS));
    effects->setGeometry(DialogRect(207, 185, 40, 12));
    (new QLabel(tr("per blast"), this))->setGeometry(DialogRect(251, 187, 40, 11));

    auto* thickLines = new QCheckBox(tr("Thick lines"), this);
    thickLines->setObjectName(QString::number(IDC_THICK_LINES));
    thickLines->setGeometry(DialogRect(295, 183, 54, 17));

    auto* colourMarks = new QCheckBox(tr("Colour marks"), this);
    colourMarks->setObjectName(QString::number(IDC_COLOUR_MARKS));
    colourMarks->setGeometry(DialogRect(295, 163, 54, 17));

    CreateVolumeControls();
}

// Along the bottom, left of Cancel: the one free space the template leaves.
void CTOVRENIXConfigDlg::CreateVolumeControls()
{
    const struct {
        int id;
        QString caption;
        int labelX;
        int labelWidth;
        int boxX;
    } volumes[] = {
        {IDC_MUSIC_VOLUME, tr("Music volume"), 10, 48, 60},
        {IDC_EFFECTS_VOLUME, tr("Effects volume"), 104, 56, 162},
    };
    for (const auto& volume : volumes) {
        (new QLabel(volume.caption, this))->setGeometry(DialogRect(volume.labelX, 218, volume.labelWidth, 11));
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::number(volume.id));
        // The spin box clamps any value set into 0 to VOLUME_MAX.
        box->setRange(0, VOLUME_MAX);
        box->setGeometry(DialogRect(volume.boxX, 215, 36, 16));
    }
}

void CTOVRENIXConfigDlg::CreatePlayerControls(int player)
{
    auto* group = new QGroupBox(player == 0 ? tr("Player 1") : tr("Player 2"), this);
    group->setGeometry(player == 0 ? DialogRect(7, 6, 176, 137) : DialogRect(188, 6, 176, 137));
    group->lower();
    (new QLabel(tr("Device"), this))->setGeometry(player == 0 ? DialogRect(21, 24, 35, 12) : DialogRect(201, 23, 31, 12));

    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(DEVICE_COMBO[player]));
    // Editable with NoInsert: typed text adds no item, and SelectedItem reports it as no
    // selection.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : DEVICE_ITEMS)
        combo->addItem(item);
    // Nothing is selected until ShowKeySection sets the mode read from the file.
    combo->setCurrentIndex(-1);
    // The template's height includes the dropped-down list.
    const QRect place = DialogRect(player == 0 ? 59 : 240, 20, 110, 21);
    // Only the width and position follow the template; the height is the combo's own, not 21
    // units.
    combo->setGeometry(place.x(), place.y(), place.width(), combo->sizeHint().height());
}

void CTOVRENIXConfigDlg::CreateCodeRows()
{
    for (const CodeRow& row : CODE_ROWS) {
        for (int c = 0; c < 4; ++c) {
            const CodeColumn& column = CODE_COLUMNS[c];
            // The same sum ShowKeySection and ValuesFromControls use, so a button writes into the
            // label they read.
            const int label = (column.joystick ? JOY_LABEL_BASE : KEY_LABEL_BASE)[column.player] + row.action;
            auto* button = new QPushButton(QString(column.joystick ? "Joystick " : "Keyboard ") + row.arrow, this);
            button->setObjectName(QString::number(row.buttons[c]));
            button->setGeometry(DialogRect(column.buttonX, row.y, 49, 16));
            if (column.joystick)
                connect(button, &QPushButton::clicked, this,
                        [this, label, player = column.player] { CaptureJoyButton(label, player); });
            else
                connect(button, &QPushButton::clicked, this, [this, label] { CaptureKey(label); });

            auto* code = new QLabel("48", this);
            // Named by label id so that SetControlNumber and ControlInteger can find it.
            code->setObjectName(QString::number(label));
            code->setGeometry(DialogRect(column.labelX, row.y + 4, 19, 11));
        }
    }
}

void CTOVRENIXConfigDlg::SetTabOrder()
{
    // Links each id to the next: the 30 entries give 29 links, and every id listed must name a
    // created control.
    for (std::size_t i = 1; i < std::size(TAB_ORDER); ++i)
        setTabOrder(Control(TAB_ORDER[i - 1]), Control(TAB_ORDER[i]));
}

QWidget* CTOVRENIXConfigDlg::Control(int id) const
{
    // Looks only at direct children; every control here is created with the dialog as parent.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CTOVRENIXConfigDlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    // Without a file nothing is read, so every control shows what the game
    // uses without one, and OK writes a playable file.
    SettingsFile file = SettingsFile::Open(SETTINGS_FILE_NAME);
    // Each section is read from the one opened file, which is closed once all are shown.
    ShowViewSection(ReadViewSection(file));
    InitInput(&joystickReceiver);
    ShowKeySection(0, ReadKeySection(file, 0));
    ShowKeySection(1, ReadKeySection(file, 1));
    ShowPhysicsSection(ReadPhysicsSection(file));
    ShowAccessibilitySection(ReadAccessibilitySection(file));
    ShowAudioSection(ReadAudioSection(file));
    file.Close();
    // Focus starts on OK, not on the first control of the tab order.
    Control(IDOK)->setFocus();
}

int CTOVRENIXConfigDlg::DoModal()
{
    // Fills the controls before exec shows them.
    OnInitDialog();
    return exec();
}

// A value whose line could not be read shows what the game takes in its
// place, so that OK hands the game the value it was using.
void CTOVRENIXConfigDlg::ShowViewSection(const RawView& view)
{
    const Settings gameDefaults;
    // Any nonzero value selects the window radio, zero full screen.
    if (view.windowed.value_or(gameDefaults.windowed) != 0)
        OnClickedWindow();
    else
        OnClickedFullScreen();
    static_cast<QCheckBox*>(Control(IDC_THICK_LINES))->setChecked(view.boidLine.value_or(gameDefaults.boidLine) != 0);
    SetControlNumber(IDC_EFFECTS, view.effectNum.value_or(gameDefaults.effectNum));
    // The font values have no control; they are kept in members and written back by
    // ValuesFromControls.
    fontName = view.fontName.value_or(fontName);
    smallFont = view.smallFont.value_or(smallFont);
    middleFont = view.middleFont.value_or(middleFont);
    largeFont = view.largeFont.value_or(largeFont);
}

void CTOVRENIXConfigDlg::ShowKeySection(int player, const RawPlayerKeys& keys)
{
    const Settings gameDefaults;
    auto* combo = static_cast<QComboBox*>(Control(DEVICE_COMBO[player]));
    // With no mode read, the combo shows item 0, Keyboard.
    combo->setCurrentIndex(keys.mode ? ModeComboIndex(*keys.mode) : 0);
    for (int action = 0; action < ACTION_COUNT; ++action) {
        SetControlNumber(KEY_LABEL_BASE[player] + action,
                         keys.keyCode[action].value_or(gameDefaults.keyCode[player][action]));
        SetControlNumber(JOY_LABEL_BASE[player] + action,
                         keys.joyButton[action].value_or(gameDefaults.joyButton[player][action]));
    }
}

void CTOVRENIXConfigDlg::ShowPhysicsSection(const RawPhysics& physics)
{
    SetControlNumber(IDC_ITERATIONS, physics.iterations.value_or(Settings{}.iterations));
}

void CTOVRENIXConfigDlg::ShowAccessibilitySection(const RawAccessibility& accessibility)
{
    const bool marks = accessibility.colourMarks.value_or(Settings{}.colourMarks) != 0;
    static_cast<QCheckBox*>(Control(IDC_COLOUR_MARKS))->setChecked(marks);
}

// A volume beyond the range shows held to it.
void CTOVRENIXConfigDlg::ShowAudioSection(const RawAudio& audio)
{
    const Settings gameDefaults;
    // A value outside 0 to VOLUME_MAX is clamped by the spin box.
    static_cast<QSpinBox*>(Control(IDC_MUSIC_VOLUME))->setValue(audio.musicVolume.value_or(gameDefaults.musicVolume));
    static_cast<QSpinBox*>(Control(IDC_EFFECTS_VOLUME))
        ->setValue(audio.effectsVolume.value_or(gameDefaults.effectsVolume));
}

// A control without a whole number writes the game's default for its line,
// never a 0 that would leave the game unplayable.
SettingsFileValues CTOVRENIXConfigDlg::ValuesFromControls() const
{
    const Settings gameDefaults;
    SettingsFileValues values;
    // Only the window radio is read; unchecked means full screen.
    values.windowed = static_cast<QRadioButton*>(Control(IDC_WINDOW))->isChecked() ? 1 : 0;
    values.boidLine = static_cast<QCheckBox*>(Control(IDC_THICK_LINES))->isChecked() ? 1 : 0;
    values.effectNum = ControlInteger(IDC_EFFECTS, gameDefaults.effectNum);
    values.fontName = fontName;
    values.smallFont = smallFont;
    values.middleFont = middleFont;
    values.largeFont = largeFont;
    for (int player = 0; player < 2; ++player) {
        SettingsFileValues::Player& out = values.players[player];
        // -1 when nothing is selected or the text was typed over.
        out.modeIndex = SelectedItem(*static_cast<QComboBox*>(Control(DEVICE_COMBO[player])));
        for (int action = 0; action < ACTION_COUNT; ++action) {
            // Code labels are read back through the same integer parser as the edits.
            out.keyCode[action] =
                ControlInteger(KEY_LABEL_BASE[player] + action, gameDefaults.keyCode[player][action]);
            out.joyButton[action] =
                ControlInteger(JOY_LABEL_BASE[player] + action, gameDefaults.joyButton[player][action]);
        }
    }
    values.iterations = ControlInteger(IDC_ITERATIONS, gameDefaults.iterations);
    values.colourMarks = static_cast<QCheckBox*>(Control(IDC_COLOUR_MARKS))->isChecked() ? 1 : 0;
    // Spin boxes always hold a value in range, so no fallback is needed.
    values.musicVolume = static_cast<QSpinBox*>(Control(IDC_MUSIC_VOLUME))->value();
    values.effectsVolume = static_cast<QSpinBox*>(Control(IDC_EFFECTS_VOLUME))->value();
    return values;
}

std::int32_t CTOVRENIXConfigDlg::ControlInteger(int id, std::int32_t fallback) const
{
    const QWidget* control = Control(id);
    // Line edits are told apart by qobject_cast; any other id is taken to be a code label, so
    // callers pass only edit or label ids.
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return IntegerFromText(edit->text()).value_or(fallback);
    return IntegerFromText(static_cast<const QLabel*>(control)->text()).value_or(fallback);
}

void CTOVRENIXConfigDlg::SetControlNumber(int id, std::int32_t value)
{
    QWidget* control = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(QString::number(value));
    else
        static_cast<QLabel*>(control)->setText(QString::number(value));
}

void CTOVRENIXConfigDlg::OnClickedOk()
{
    std::error_code error;
    // On failure, error holds the cause that ReportSaveFailure reports.
    if (!WriteSettingsFile(SETTINGS_FILE_NAME, ValuesFromControls(), &error)) {
        // Open, so that the edits are not lost and can be saved once the cause is gone.
        ReportSaveFailure(error);
        return;
    }
    accept();
}

void CTOVRENIXConfigDlg::ReportSaveFailure(const std::error_code& error)
{
    // Resolves the file name against the working directory, so the message shows where the write
    // was tried.
    const QString path = QDir::current().absoluteFilePath(SETTINGS_FILE_NAME);
    const QString reason = QString::fromStdString(error.message());
    std::fprintf(stderr, "TOVRENIXConfig: cannot save %s: %s\n", qPrintable(path), qPrintable(reason));
    QMessageBox::warning(this, windowTitle(), tr("Cannot save %1:\n%2").arg(path, reason));
}

void CTOVRENIXConfigDlg::OnClickedFullScreen()
{
    // With auto-exclusion off, the order of these two calls makes no difference.
    static_cast<QRadioButton*>(Control(IDC_WINDOW))->setChecked(false);
    static_cast<QRadioButton*>(Control(IDC_FULL_SCREEN))->setChecked(true);
}

void CTOVRENIXConfigDlg::OnClickedWindow()
{
    static_cast<QRadioButton*>(Control(IDC_WINDOW))->setChecked(true);
    static_cast<QRadioButton*>(Control(IDC_FULL_SCREEN))->setChecked(false);
}

void CTOVRENIXConfigDlg::CaptureKey(int label)
{
    // A button activated by Enter or the space bar would take that key.
    if (GetAsyncKeyState(VK_RETURN) || GetAsyncKeyState(VK_SPACE))
        return;
    ReleaseThenPress wait;
    // The mouse is grabbed so that a click anywhere counts, as a key does.
    if (const auto code = WaitForCode([&wait] { return wait.Pass(LowestKeyDown()); }, true))
        SetControlNumber(label, *code);
}

void CTOVRENIXConfigDlg::CaptureJoyButton(int label, int player)
{
    // A combo whose text was typed over counts as no joystick, and the capture does not start.
    const int item = SelectedItem(*static_cast<QComboBox*>(Control(DEVICE_COMBO[player])));
    if (item != JOYSTICK1_ITEM && item != JOYSTICK2_ITEM)
        return;
    // Item 2 gives joystick 0 and item 3 joystick 1.
    const int joystick = item - JOYSTICK1_ITEM;
    // Takes a joystick plugged in since the last capture, so that it counts.
    PollJoysticks();
    // Joystick2 selected with one joystick attached gives 1 >= 1, so nothing is captured.
    if (static_cast<unsigned>(joystick) >= g_joystickCount)
        return;
    ReleaseThenPress wait;
    const auto button = WaitForCode(
        [&wait, joystick] {
            // Polled on every pass, as button states only change when joysticks are polled.
            PollJoysticks();
            return wait.Pass(LowestJoyButtonDown(joystick));
        },
        false);
    if (button)
        SetControlNumber(label, *button);
}

std::optional<int> CTOVRENIXConfigDlg::WaitForCode(const std::function<std::optional<int>()>& pass, bool grabMouse)
{
    QEventLoop loop;
    std::optional<int> code;
    const auto runPass = [&] {
        // Once a code is in, later calls from the timer or queued events do nothing, so the first
        // code found is kept.
        if (!code && (code = pass()))
            loop.quit();
    };
    capturing = true;
    {
        // While the hold lives, every keyboard and mouse event runs runPass and is kept from the
        // controls; the timer covers joysticks and delayed key releases that bring no event.
        const UserInputHold hold(runPass);
        QTimer timer;
        connect(&timer, &QTimer::timeout, &loop, runPass);
        timer.start(CAPTURE_POLL_MS);
        if (grabMouse)
            this->grabMouse();
        // One pass before the loop; with ReleaseThenPress it can only arm the wait, so the loop
        // then runs.
        runPass();
        if (!code)
            loop.exec();
        if (grabMouse)
            releaseMouse();
    }
    // Cleared only after the hold and timer have ended with the inner block, when key_state has
    // noted which keys were still down.
    capturing = false;
    return code;
}

void CTOVRENIXConfigDlg::closeEvent(QCloseEvent* event)
{
    // A running capture holds the dialog, as its wait blocks every other input.
    if (capturing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
