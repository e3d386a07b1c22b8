/*
 * Drives the settings dialog through Qt Test against a config.ini in a fresh temporary working
 * folder per test. The tests check what the dialog reads, what it writes on OK or leaves on
 * Cancel, how key, mouse and joystick captures fill the value labels, and how its controls are
 * laid out and translated. Each test opens its own dialog through OpenDialog and reaches controls
 * by id through ControlOf, while init and cleanup switch the working folder and clear the key
 * states so no file and no held key carry over. Capture queues the input before the click, so that
 * the input arrives while the capture is waiting. A virtual SDL joystick attached through
 * AttachPad serves the joystick tests, and StderrCapture with AnswerMessageBox observe how a
 * failed save reports itself.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <SDL.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "common/input/joystick.h"
#include "common/input/virtual_keys.h"
#include "common/settings/settings_file.h"
#include "settings_tool/config_dlg.h"
#include "settings_tool/key_state.h"
#include "settings_tool/translation.h"

namespace {

// Reads the whole settings file in the current folder; an absent or unreadable file gives empty
// bytes, so a test that must tell no file from an empty one also asks QFile::exists.
QByteArray FileBytes()
{
    QFile file(SETTINGS_FILE_NAME);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the settings file with exactly these bytes, line ends included, so the reading of CRLF
// and malformed files can be tested.
void WriteBytes(const QByteArray& bytes)
{
    QFile file(SETTINGS_FILE_NAME);
    // QVERIFY here returns only from this helper, so a failed open still lets the calling test run
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A line of the written file; the last line has no line end.
bool HasLine(const QByteArray& file, const QByteArray& line)
{
    // contains matches every line followed by "\n"; endsWith matches the last, unterminated one.
    return file.contains(line + "\n") || file.endsWith(line);
}

template <class T>
T* ControlOf(CTOVRENIXConfigDlg& dlg, int id)
{
    // qobject_cast gives null both when no control has the id and when it has another class;
    // qFatal then ends the whole run rather than failing one check.
    T* control = qobject_cast<T*>(dlg.Control(id));
    if (!control)
        qFatal("no control %d of that kind", id);
    return control;
}

// Value labels hold the captured codes as decimal text, so tests compare strings such as "65".
QString LabelText(CTOVRENIXConfigDlg& dlg, int id) { return ControlOf<QLabel>(dlg, id)->text(); }

// A key event as X gives it: with the key's X11 key code, and auto-repeat
// not flagged unless asked.
void SendKey(QWidget* target, QEvent::Type type, Qt::Key key, quint32 x11Code, bool autoRepeat = false)
{
    // Only the native scan code is set; native virtual key and modifiers are 0 and there is no
    // text, so the tool has to take the code from the Qt key or the scan code.
    QKeyEvent event(type, key, Qt::NoModifier, x11Code, 0, 0, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

// Long enough for every delayed key release to have come through.
void WaitOutDelayedReleases() { QTest::qWait(3 * KEY_RELEASE_DELAY_MS); }

// Accepts the first message box that the dialog shows, keeping its text.
void AnswerMessageBox(CTOVRENIXConfigDlg& dlg, QString* text)
{
    // Parented to the dialog, so the timer goes with it if no box ever shows.
    auto* timer = new QTimer(&dlg);
    // Polls every 10 ms because the box runs its own modal loop and the click that opened it does
    // not return until then; only a timer firing inside that loop can answer it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
            // Once it has answered the first box, the timer removes itself, so any later box would
            // stay open.
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Everything written to stderr while it exists.
class StderrCapture {
public:
    // Duplicates descriptor 2 before redirecting it, so that Restore can put the real stderr back.
    StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO))
    {
        // Flushes first, so that text already buffered for the real stderr is not written into the
        // capture file.
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        Restore();
        std::fclose(file_);
    }

    QByteArray Take()
    {
        // Restores before reading: the flush in Restore pushes buffered text into the file, and
        // nothing printed after Take lands there.
        Restore();
        std::rewind(file_);
        QByteArray text;
        // Reads from the start of the file to EOF one byte at a time; the file holds only what was
        // written while it was redirected.
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
            text += static_cast<char>(c);
        return text;
    }

private:
    void Restore()
    {
        // saved_ becomes -1 once restored, so the destructor's call after Take does nothing.
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};

// Clicks a capture button, with `during` run from inside the capture's wait.
void Capture(CTOVRENIXConfigDlg& dlg, int button, const std::function<void()>& during)
{
    // Queued with a zero delay before the click: the click starts a capture that waits in an event
    // loop, and there this timer fires and sends the input the capture is meant to take.
    QTimer::singleShot(0, &dlg, during);
    QTest::mouseClick(ControlOf<QPushButton>(dlg, button), Qt::LeftButton);
    // Whatever `during` did runs now if no capture was waiting for it.
    QCoreApplication::processEvents();
}

// Values in the form the tool writes them, so reading them and writing them back must give the
// same bytes; windowed flips the flag fields and sets the music volume to either end of 0..100,
// and the font name keeps its leading blank.
SettingsFileValues ToolWrittenValues(bool windowed)
{
    SettingsFileValues values;
    values.windowed = windowed ? 1 : 0;
    values.boidLine = windowed ? 0 : 1;
    values.effectNum = -12;
    values.fontName = " Noto Sans";
    values.smallFont = 11;
    values.middleFont = 22;
    values.largeFont = 33;
    values.players[0] = {1, {90, 88, 67, 86, 16}, {7, 6, 65, 67, 0}};
    values.players[1] = {3, {37, 39, 38, 40, 13}, {68, 66, 127, 1, 2}};
    values.iterations = 25;
    values.colourMarks = windowed ? 1 : 0;
    values.musicVolume = windowed ? 0 : 100;
    values.effectsVolume = 35;
    return values;
}

}  // namespace

class ConfigDlgTest : public QObject {
    Q_OBJECT

private:
    // OnInitDialog fills the controls from the file before show; waiting until the window is
    // exposed lets focus and synthetic input reach the widgets.
    std::unique_ptr<CTOVRENIXConfigDlg> OpenDialog()
    {
        auto dlg = std::make_unique<CTOVRENIXConfigDlg>();
        dlg->OnInitDialog();
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            qFatal("the dialog was not shown");
        return dlg;
    }

    SDL_Joystick* AttachPad()
    {
        // A virtual game controller with 2 axes, 16 buttons and 1 hat; it is kept in pad so that
        // cleanup closes and detaches it even when a check has failed.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 16, 1);
        pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        if (!pad)
            qFatal("no virtual joystick: %s", SDL_GetError());
        return pad;
    }

    // Made anew for each test and made the working folder, so SETTINGS_FILE_NAME, a relative name,
    // resolves inside it.
    std::unique_ptr<QTemporaryDir> folder;
    // The folder the run started in, restored after each test before the temporary folder is
    // deleted.
    QString startFolder;
    SDL_Joystick* pad = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
        // A real joystick would take index 0 and change g_joystickCount, which the joystick tests
        // compare with 0 and 1.
        if (SDL_NumJoysticks() != 0)
            QSKIP("a real joystick is attached");
        startFolder = QDir::currentPath();
    }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        QVERIFY(QDir::setCurrent(folder->path()));
        // Forget keys pressed by earlier tests.
        WaitOutDelayedReleases();
        for (int vk = 0; vk < 256; ++vk)
            GetAsyncKeyState(vk);
    }

    void cleanup()
    {
        ReleaseInput();
        if (pad) {
            SDL_JoystickClose(pad);
            // Index 0, since initTestCase made sure that no other joystick is attached.
            SDL_JoystickDetachVirtual(0);
            pad = nullptr;
        }
        // Leaves the folder first, because QTemporaryDir removes its folder when it is destroyed.
        QDir::setCurrent(startFolder);
        folder.reset();
    }

    // Pairs with the SDL_InitSubSystem call of initTestCase.
    void cleanupTestCase() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

    void okRewritesToolWrittenFileUnchanged_data()
    {
        QTest::addColumn<bool>("windowed");
        QTest::newRow("window, thin lines") << true;
        QTest::newRow("full screen, thick lines") << false;
    }

    void okRewritesToolWrittenFileUnchanged()
    {
        QFETCH(bool, windowed);
        // A file written by WriteSettingsFile must come back byte for byte after OK without edits,
        // for both settings of the flag fields.
        QVERIFY(WriteSettingsFile(SETTINGS_FILE_NAME, ToolWrittenValues(windowed)));
        const QByteArray before = FileBytes();
        auto dlg = OpenDialog();
        QTest::mouseClick(ControlOf<QPushButton>(*dlg, 1), Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(FileBytes(), before);
    }

    void noFileShowsTheGamesValuesAndOkWritesThem()
    {
        auto dlg = OpenDialog();
        // With no file, the controls show the game's values: window mode, thick lines, no colour
        // marks, both players on Keyboard and 32 as player 1's fifth key, with the focus on OK.
        QVERIFY(ControlOf<QRadioButton>(*dlg, 1000)->isChecked());
        QVERIFY(!ControlOf<QRadioButton>(*dlg, 1001)->isChecked());
        QVERIFY(ControlOf<QCheckBox>(*dlg, 1002)->isChecked());
        QVERIFY(!ControlOf<QCheckBox>(*dlg, 1003)->isChecked());
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1009)->currentText(), QString("Keyboard"));
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1006)->currentText(), QString("Keyboard"));
        QCOMPARE(LabelText(*dlg, 2004), QString("32"));
        QCOMPARE(dlg->focusWidget(), dlg->Control(1));

        // Enter goes to the default button, OK.
        QTest::keyClick(ControlOf<QLineEdit>(*dlg, 1005), Qt::Key_Return);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));

        // The whole file written from the game's values, in section order, with "\n" line ends and
        // none after the last line.
        QByteArray expected = "[VIEW_MODE]\nWINDOWED=1\nBOID_LINE=1\nEFFECT_NUM=8\nFONT_NAME=Small Fonts\n"
                              "SMALL_FONT=16\nMIDDLE_FONT=32\nLARGE_FONT=40\n";
        const char* const keys[2] = {"KEY_LEFT=65\nKEY_RIGHT=68\nKEY_UP=87\nKEY_DOWN=83\nKEY_NEXT=32\n",
                                     "KEY_LEFT=37\nKEY_RIGHT=39\nKEY_UP=38\nKEY_DOWN=40\nKEY_NEXT=13\n"};
        for (int player = 0; player < 2; ++player) {
            expected += QByteArray("[KEYCONFIG_P") + char('1' + player) + "]\nCONTROLER_MODE=KEYBOARD\n";
            expected += keys[player];
            expected += "JOY_LEFT=0\nJOY_RIGHT=1\nJOY_UP=2\nJOY_DOWN=3\nJOY_NEXT=4\nUSE_AXIS=1\n";
        }
        expected += "[PHYSICS]\nITERATIONS=10\n[ACCESSIBILITY]\nCOLOUR_MARKS=0\n";
        expected += "[AUDIO]\nMUSIC_VOLUME=100\nEFFECTS_VOLUME=100";
        QCOMPARE(FileBytes(), expected);
    }

    void okWritesWhatTheControlsHold()
    {
        struct Case {
            const char* name;
            std::function<void(CTOVRENIXConfigDlg&)> edit;
            QByteArray line;
        };
        const auto setText = [](int id, const char* text) {
            return [id, text](CTOVRENIXConfigDlg& dlg) { ControlOf<QLineEdit>(dlg, id)->setText(text); };
        };
        // Each case edits one control in a fresh dialog and checks one written line. Numbers are
        // read from the front: leading blanks and one sign are taken, digits run until another
        // character, only the first nine characters count, and no digit at all gives the game's
        // value. "         7" puts its 7 tenth, so ITERATIONS falls back to 10, and "1234567890"
        // is written as 123456789.
        const Case cases[] = {
            {"second joystick, none attached",
             [](CTOVRENIXConfigDlg& dlg) { ControlOf<QComboBox>(dlg, 1006)->setCurrentIndex(3); },
             "[KEYCONFIG_P2]\nCONTROLER_MODE=JOYSTICK2"},
            {"number then letters", setText(1005, "12abc"), "EFFECT_NUM=12"},
            {"blanks and a sign", setText(1004, "  -7"), "ITERATIONS=-7"},
            {"only nine characters count", setText(1004, "1234567890"), "ITERATIONS=123456789"},
            {"no digits: the game's effects", setText(1005, "x12"), "EFFECT_NUM=8"},
            {"a sign alone: the game's effects", setText(1005, "-"), "EFFECT_NUM=8"},
            {"empty: the game's iterations", setText(1004, ""), "ITERATIONS=10"},
            {"digits past nine characters: the game's iterations", setText(1004, "         7"), "ITERATIONS=10"},
            {"zero stays zero", setText(1004, "0"), "ITERATIONS=0"},
            {"colour marks", [](CTOVRENIXConfigDlg& dlg) { ControlOf<QCheckBox>(dlg, 1003)->click(); },
             "COLOUR_MARKS=1"},
            {"full screen", [](CTOVRENIXConfigDlg& dlg) { ControlOf<QRadioButton>(dlg, 1001)->click(); },
             "WINDOWED=0"},
            {"window, clicked twice",
             [](CTOVRENIXConfigDlg& dlg) {
                 // Clicking the checked radio button again keeps it checked.
                 ControlOf<QRadioButton>(dlg, 1000)->click();
                 ControlOf<QRadioButton>(dlg, 1000)->click();
             },
             "WINDOWED=1"},
            {"thin lines", [](CTOVRENIXConfigDlg& dlg) { ControlOf<QCheckBox>(dlg, 1002)->click(); },
             "BOID_LINE=0"},
            {"music volume typed",
             [](CTOVRENIXConfigDlg& dlg) {
                 // Ctrl+A selects the shown value, so the typed digits replace it.
                 QSpinBox* box = ControlOf<QSpinBox>(dlg, 1029);
                 box->setFocus();
                 QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClicks(box, "35");
             },
             "MUSIC_VOLUME=35"},
            {"a digit that would pass 100 is refused",
             [](CTOVRENIXConfigDlg& dlg) {
                 // After "25" the spin box refuses the 0 that would make 250, above its top of
                 // 100.
                 QSpinBox* box = ControlOf<QSpinBox>(dlg, 1029);
                 box->setFocus();
                 QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClicks(box, "250");
             },
             "MUSIC_VOLUME=25"},
            {"effects muted by the arrow key",
             [](CTOVRENIXConfigDlg& dlg) {
                 QSpinBox* box = ControlOf<QSpinBox>(dlg, 1030);
                 // From 1, the first step down reaches 0 and the second stays there, 0 being the
                 // bottom.
                 box->setValue(1);
                 QTest::keyClick(box, Qt::Key_Down);
                 QTest::keyClick(box, Qt::Key_Down);
             },
             "EFFECTS_VOLUME=0"},
            {"item text typed over",
             [](CTOVRENIXConfigDlg& dlg) {
                 QComboBox* combo = ControlOf<QComboBox>(dlg, 1009);
                 // Item 1 is Mouse; typing "Mous" over its text leaves text that names no item,
                 // and KEYBOARD is written, so the written mode follows the combo's text rather
                 // than its index.
                 combo->setCurrentIndex(1);
                 combo->setEditText("Mous");
             },
             "[KEYCONFIG_P1]\nCONTROLER_MODE=KEYBOARD"},
        };
        for (const Case& c : cases) {
            auto dlg = OpenDialog();
            c.edit(*dlg);
            // Calls the OK handler directly instead of clicking the button.
            dlg->OnClickedOk();
            QVERIFY2(HasLine(FileBytes(), c.line), c.name);
            ReleaseInput();
        }
    }

    void cancelLeavesFileUntouched()
    {
        struct Case {
            const char* name;
            QByteArray file;  // empty: no file
            std::function<void(CTOVRENIXConfigDlg&)> close;
        };
        const auto cancel = [](CTOVRENIXConfigDlg& dlg) {
            QTest::mouseClick(ControlOf<QPushButton>(dlg, 2), Qt::LeftButton);
        };
        const auto escape = [](CTOVRENIXConfigDlg& dlg) { QTest::keyClick(dlg.focusWidget(), Qt::Key_Escape); };
        // Files that are no valid settings file, or no file at all, must stay as they were, even
        // though ITERATIONS was edited to 3 before closing.
        const Case cases[] = {
            {"Cancel", "[VIEW_MODE]\r\nWINDOWED=1 and more", cancel},
            {"Escape", "not a settings file", escape},
            {"Cancel without a file", "", cancel},
        };
        for (const Case& c : cases) {
            // Removes the previous case's file, so that a case without one starts with none.
            QFile::remove(SETTINGS_FILE_NAME);
            if (!c.file.isEmpty())
                WriteBytes(c.file);
            auto dlg = OpenDialog();
            ControlOf<QLineEdit>(*dlg, 1004)->setText("3");
            c.close(*dlg);
            QVERIFY2(dlg->result() == QDialog::Rejected, c.name);
            QVERIFY2(FileBytes() == c.file, c.name);
            // exists tells the no-file case from an empty file, which FileBytes cannot.
            QVERIFY2(QFile::exists(SETTINGS_FILE_NAME) == !c.file.isEmpty(), c.name);
            ReleaseInput();
        }
    }

    void fileValuesShowInControls()
    {
        // CRLF line ends and values out of range: WINDOWED=7 shows as window mode, COLOUR_MARKS=5
        // as checked, MUSIC_VOLUME=140 as 100, and the lower-case "joystick1" as Keyboard.
        WriteBytes("[VIEW_MODE]\r\nWINDOWED=7\r\nBOID_LINE=0\r\nEFFECT_NUM=-3\r\nFONT_NAME=Mono\r\n"
                   "SMALL_FONT=1\r\nMIDDLE_FONT=2\r\nLARGE_FONT=3\r\n"
                   "[KEYCONFIG_P1]\r\nCONTROLER_MODE=MOUSE\r\n"
                   "KEY_LEFT=90\r\nKEY_RIGHT=88\r\nKEY_UP=67\r\nKEY_DOWN=86\r\nKEY_NEXT=16\r\n"
                   "JOY_LEFT=7\r\nJOY_RIGHT=6\r\nJOY_UP=65\r\nJOY_DOWN=67\r\nJOY_NEXT=0\r\nUSE_AXIS=0\r\n"
                   "[KEYCONFIG_P2]\r\nCONTROLER_MODE=joystick1\r\n"
                   "KEY_LEFT=1\r\nKEY_RIGHT=2\r\nKEY_UP=3\r\nKEY_DOWN=4\r\nKEY_NEXT=5\r\n"
                   "JOY_LEFT=10\r\nJOY_RIGHT=11\r\nJOY_UP=12\r\nJOY_DOWN=13\r\nJOY_NEXT=14\r\nUSE_AXIS=1\r\n"
                   "[PHYSICS]\r\nITERATIONS=0\r\n[ACCESSIBILITY]\r\nCOLOUR_MARKS=5\r\n"
                   "[AUDIO]\r\nMUSIC_VOLUME=140\r\nEFFECTS_VOLUME=0");
        auto dlg = OpenDialog();
        QCOMPARE(ControlOf<QSpinBox>(*dlg, 1029)->value(), 100);
        QCOMPARE(ControlOf<QSpinBox>(*dlg, 1030)->value(), 0);
        QVERIFY(ControlOf<QCheckBox>(*dlg, 1003)->isChecked());
        QVERIFY(ControlOf<QRadioButton>(*dlg, 1000)->isChecked());
        QVERIFY(!ControlOf<QRadioButton>(*dlg, 1001)->isChecked());
        QVERIFY(!ControlOf<QCheckBox>(*dlg, 1002)->isChecked());
        QCOMPARE(ControlOf<QLineEdit>(*dlg, 1005)->text(), QString("-3"));
        QCOMPARE(ControlOf<QLineEdit>(*dlg, 1004)->text(), QString("0"));
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1009)->currentText(), QString("Mouse"));
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1006)->currentText(), QString("Keyboard"));
        // Label ids are 2000 plus the action for player 1's keys, 3000 for player 2's, and 4000
        // and 5000 for their joystick buttons, with actions in the file's order left, right, up,
        // down, next; {2004, "16"} is player 1's KEY_NEXT.
        const std::pair<int, const char*> labels[] = {{2000, "90"}, {2004, "16"}, {4002, "65"},
                                                      {3001, "2"},  {5000, "10"}, {5004, "14"}};
        for (const auto& [id, text] : labels)
            QCOMPARE(LabelText(*dlg, id), QString(text));
    }

    void modeWordSelectsItem()
    {
        // Only the exact upper-case word selects its item: "Mouse" and "JOYSTICK22" both fall back
        // to Keyboard.
        const std::pair<const char*, const char*> cases[] = {
            {"KEYBOARD", "Keyboard"}, {"MOUSE", "Mouse"}, {"JOYSTICK1", "Joystick1"},
            {"JOYSTICK2", "Joystick2"}, {"Mouse", "Keyboard"}, {"JOYSTICK22", "Keyboard"}};
        for (const auto& [word, item] : cases) {
            // The view lines are missing: each fails at its first character.
            WriteBytes(QByteArray("[VIEW_MODE]\n[KEYCONFIG_P1]\nCONTROLER_MODE=") + word + "\n");
            auto dlg = OpenDialog();
            QVERIFY2(ControlOf<QComboBox>(*dlg, 1009)->currentText() == item, word);
            ReleaseInput();
        }
    }

    void unreadLinesShowWhatTheGameUses()
    {
        // The blank before '=' stops the reading inside KEY_RIGHT's line.
        WriteBytes("[VIEW_MODE]\nWINDOWED=0\nBOID_LINE=1\nEFFECT_NUM=5\nFONT_NAME=Mono\n"
                   "SMALL_FONT=11\nMIDDLE_FONT=12\nLARGE_FONT=13\n"
                   "[KEYCONFIG_P1]\nCONTROLER_MODE=JOYSTICK1\nKEY_LEFT=90\nKEY_RIGHT =88\n");
        // Reading stops inside KEY_RIGHT's line, so values read before the stop stay, while
        // everything from there on shows the game's value: player 1's KEY_RIGHT 68 and JOY_DOWN 3,
        // all of player 2, iterations 10 and music 100.
        auto dlg = OpenDialog();
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1009)->currentText(), QString("Joystick1"));
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1006)->currentText(), QString("Keyboard"));
        const std::pair<int, const char*> labels[] = {{2000, "90"}, {2001, "68"}, {2004, "32"}, {4003, "3"},
                                                      {3000, "37"}, {3004, "13"}, {5000, "0"}};
        for (const auto& [id, text] : labels)
            QCOMPARE(LabelText(*dlg, id), QString(text));
        QCOMPARE(ControlOf<QLineEdit>(*dlg, 1004)->text(), QString("10"));
        QCOMPARE(ControlOf<QSpinBox>(*dlg, 1029)->value(), 100);

        // OK writes the values that were read together with the game's values for everything
        // unread.
        dlg->OnClickedOk();
        const QByteArray written = FileBytes();
        for (const char* line : {"WINDOWED=0", "BOID_LINE=1", "EFFECT_NUM=5", "FONT_NAME=Mono", "SMALL_FONT=11",
                                 "MIDDLE_FONT=12", "LARGE_FONT=13", "ITERATIONS=10", "COLOUR_MARKS=0",
                                 "MUSIC_VOLUME=100", "EFFECTS_VOLUME=100"})
            QVERIFY2(HasLine(written, line), line);
    }

    void okKeepsTheGamesWindowSection()
    {
        // The game wrote its window's size after the tool last saved; the
        // tool has no control for it and must not drop it.
        WriteBytes("[VIEW_MODE]\r\nWINDOWED=1\r\n[WINDOW]\r\nWIDTH=1000\r\nHEIGHT=600\r\nMAXIMISED=0\r\n"
                   "[AUDIO]\r\nMUSIC_VOLUME=30\r\nEFFECTS_VOLUME=40");
        auto dlg = OpenDialog();
        dlg->OnClickedOk();
        const QByteArray written = FileBytes();
        // The unknown section is kept between COLOUR_MARKS and [AUDIO] with its CRLF line ends as
        // read, while the tool's own lines use "\n".
        QVERIFY2(written.contains("COLOUR_MARKS=0\n[WINDOW]\r\nWIDTH=1000\r\nHEIGHT=600\r\nMAXIMISED=0\r\n[AUDIO]\n"),
                 written.constData());
        // The audio values that follow the unknown section are still read and written back.
        QVERIFY2(written.endsWith("MUSIC_VOLUME=30\nEFFECTS_VOLUME=40"), written.constData());
    }

    void unreadFontIsWrittenAsTheGamesDefault()
    {
        // A face name needs one character at least; nothing after it is read.
        WriteBytes("[VIEW_MODE]\nWINDOWED=1\nBOID_LINE=0\nEFFECT_NUM=5\nFONT_NAME=\nSMALL_FONT=11\n");
        auto dlg = OpenDialog();
        dlg->OnClickedOk();
        const QByteArray written = FileBytes();
        for (const char* line : {"EFFECT_NUM=5", "FONT_NAME=Small Fonts", "SMALL_FONT=16", "MIDDLE_FONT=32",
                                 "LARGE_FONT=40", "KEY_NEXT=32", "KEY_NEXT=13"})
            QVERIFY2(HasLine(written, line), line);
    }

    void keyCaptureShowsVirtualKeyCode()
    {
        struct Case {
            const char* name;
            int button;
            int label;
            std::function<void(CTOVRENIXConfigDlg&)> input;
            const char* shown;
        };
        // key sends a Qt key to the focused widget with no native code.
        const auto key = [](Qt::Key k) {
            return [k](CTOVRENIXConfigDlg& dlg) { QTest::keyClick(dlg.focusWidget(), k); };
        };
        const auto click = [](Qt::MouseButton b) {
            // Clicks label 2004 rather than the capture button: a mouse button anywhere in the
            // dialog ends the capture, coded 1, 2 or 4.
            return [b](CTOVRENIXConfigDlg& dlg) { QTest::mouseClick(dlg.Control(2004), b); };
        };
        // A key with its X11 key code, typing k in the current layout.
        const auto typed = [](Qt::Key k, quint32 native, Qt::KeyboardModifiers modifiers) {
            // The same Qt key with a different native code: the Q-place case still gives 65, as
            // plain Key_A does, so the Qt key decides the code rather than the physical key.
            return [=](CTOVRENIXConfigDlg& dlg) {
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent event(type, k, modifiers, native, 0, 0);
                    QCoreApplication::sendEvent(dlg.focusWidget(), &event);
                }
            };
        };
        // "Enter after the click" shows that Return is captured as 13 instead of pressing the
        // default button.
        const Case cases[] = {
            {"A", 1010, 2002, key(Qt::Key_A), "65"},
            {"left arrow", 1015, 2000, key(Qt::Key_Left), "37"},
            {"Shift", 1021, 3004, key(Qt::Key_Shift), "16"},
            {"Enter after the click", 1012, 3000, key(Qt::Key_Return), "13"},
            {"left button anywhere", 1027, 2004, click(Qt::LeftButton), "1"},
            {"right button", 1013, 2001, click(Qt::RightButton), "2"},
            {"middle button", 1007, 3002, click(Qt::MiddleButton), "4"},
            {"A typed by the key in Q's place", 1014, 2003, typed(Qt::Key_A, 24, Qt::NoModifier), "65"},
            {"comma typed by the key in M's place", 1008, 3001, typed(Qt::Key_Comma, 58, Qt::NoModifier), "188"},
            {"keypad slash", 1011, 3003, typed(Qt::Key_Slash, 106, Qt::KeypadModifier), "111"},
        };
        auto dlg = OpenDialog();
        for (const Case& c : cases) {
            // One dialog serves all the cases; waiting after each one lets the last key's delayed
            // release pass before the next capture starts.
            Capture(*dlg, c.button, [&] { c.input(*dlg); });
            QVERIFY2(LabelText(*dlg, c.label) == c.shown, c.name);
            WaitOutDelayedReleases();
        }
        // The captured keys reached no control: the dialog is still open.
        QVERIFY(dlg->isVisible());
    }

    void keyActivationCapturesNothing()
    {
        auto dlg = OpenDialog();
        // Space and Return activate the focused button from the keyboard, yet no capture starts:
        // the B that follows reaches no capture, and label 2002 keeps player 1's KEY_UP of 87.
        for (const Qt::Key activation : {Qt::Key_Space, Qt::Key_Return}) {
            QPushButton* button = ControlOf<QPushButton>(*dlg, 1010);
            button->setFocus();
            // Were a capture started, this would end it with 66.
            QTimer::singleShot(0, dlg.get(), [&] { QTest::keyClick(dlg->focusWidget(), Qt::Key_B); });
            QTest::keyClick(button, activation);
            QCoreApplication::processEvents();
            QCOMPARE(LabelText(*dlg, 2002), QString("87"));
        }
    }

    void keyHeldAtClickIsWaitedOut()
    {
        auto dlg = OpenDialog();
        QWidget* target = dlg->focusWidget();
        // A is down before the click. During the capture, B goes down while A is still held, and
        // then both are let go; only C, struck with nothing else down, is taken.
        QTest::keyPress(target, Qt::Key_A);
        Capture(*dlg, 1010, [&] {
            QTest::keyPress(target, Qt::Key_B);
            QTest::keyRelease(target, Qt::Key_A);
            QTest::keyRelease(target, Qt::Key_B);
            QTest::keyClick(target, Qt::Key_C);
        });
        QCOMPARE(LabelText(*dlg, 2002), QString("67"));
    }

    void eitherShiftKeepsTheShiftCodeDown()
    {
        auto dlg = OpenDialog();
        QWidget* target = dlg->focusWidget();
        // X11 key codes of the left and right Shift keys.
        const auto send = [target](QEvent::Type type, quint32 native) {
            QKeyEvent event(type, Qt::Key_Shift, Qt::NoModifier, native, 0, 0);
            QCoreApplication::sendEvent(target, &event);
        };
        // Both native codes arrive as virtual key 16; letting go of one leaves 16 down for as long
        // as the other is held.
        send(QEvent::KeyPress, 50);
        send(QEvent::KeyPress, 62);
        send(QEvent::KeyRelease, 50);
        WaitOutDelayedReleases();
        // Bit 15 (0x8000) is the down-now bit.
        QVERIFY(GetAsyncKeyState(16) & 0x8000);
        send(QEvent::KeyRelease, 62);
        WaitOutDelayedReleases();
        QVERIFY(!(GetAsyncKeyState(16) & 0x8000));
    }

    void keyHeldUnderAutoRepeatIsWaitedOut()
    {
        auto dlg = OpenDialog();
        QWidget* target = dlg->focusWidget();
        SendKey(target, QEvent::KeyPress, Qt::Key_A, 38);
        Capture(*dlg, 1010, [&] {
            // X repeats the held key as releases and presses, unflagged.
            for (int i = 0; i < 3; ++i) {
                // Each release is followed at once by a press, well inside KEY_RELEASE_DELAY_MS,
                // so A reads as held throughout and is never taken; only after the last release
                // has waited out its delay is B taken, as 66.
                QTest::qWait(KEY_RELEASE_DELAY_MS / 3);
                SendKey(target, QEvent::KeyRelease, Qt::Key_A, 38);
                SendKey(target, QEvent::KeyPress, Qt::Key_A, 38);
            }
            SendKey(target, QEvent::KeyRelease, Qt::Key_A, 38);
            WaitOutDelayedReleases();
            SendKey(target, QEvent::KeyPress, Qt::Key_B, 56);
            SendKey(target, QEvent::KeyRelease, Qt::Key_B, 56);
        });
        QCOMPARE(LabelText(*dlg, 2002), QString("66"));
    }

    void escapeHeldThroughACaptureKeepsTheDialog()
    {
        auto dlg = OpenDialog();
        QWidget* target = dlg->focusWidget();
        // The press of Escape ends the capture as 27 instead of closing the dialog.
        Capture(*dlg, 1010, [&] { SendKey(target, QEvent::KeyPress, Qt::Key_Escape, 9); });
        QCOMPARE(LabelText(*dlg, 2002), QString("27"));

        // Held on, it repeats unflagged (X) and flagged (elsewhere).
        for (int i = 0; i < 3; ++i) {
            // These repeats, unflagged pairs and one flagged press, come from a key that was down
            // when the capture ended, so they reach no widget and the dialog stays open.
            SendKey(target, QEvent::KeyRelease, Qt::Key_Escape, 9);
            SendKey(target, QEvent::KeyPress, Qt::Key_Escape, 9);
        }
        SendKey(target, QEvent::KeyPress, Qt::Key_Escape, 9, true);
        WaitOutDelayedReleases();
        QVERIFY(dlg->isVisible());

        // Let go and struck again, Escape closes the dialog as ever.
        SendKey(target, QEvent::KeyRelease, Qt::Key_Escape, 9);
        // Once the release has come through, Escape is no longer held, and the next fresh press
        // reaches the dialog and rejects it.
        WaitOutDelayedReleases();
        QVERIFY(dlg->isVisible());
        SendKey(target, QEvent::KeyPress, Qt::Key_Escape, 9);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }

    void joystickCaptureShowsButtonNumber()
    {
        struct Case {
            const char* name;
            int combo;
            int button;
            int label;
            std::function<void()> before;  // before the click
            std::function<void()> during;
            const char* shown;
        };
        SDL_Joystick* joystick = AttachPad();
        // press sets each listed button down within one call; hat moves the pad's single hat.
        const auto press = [joystick](std::vector<int> buttons) {
            return [joystick, buttons] {
                for (const int b : buttons)
                    SDL_JoystickSetVirtualButton(joystick, b, SDL_PRESSED);
            };
        };
        const auto hat = [joystick](Uint8 position) {
            return [joystick, position] { SDL_JoystickSetVirtualHat(joystick, 0, position); };
        };
        const auto nothing = [] {};
        // Combo 1009 is player 1's device and 1006 player 2's. "two buttons together" sets 7 and
        // then 3 down in the same callback, and 3 is the one shown.
        const Case cases[] = {
            {"button", 1009, 1023, 4002, nothing, press({5}), "5"},
            {"hat up", 1009, 1026, 4000, nothing, hat(SDL_HAT_UP), "65"},
            {"hat up and right", 1009, 1028, 4004, nothing, hat(SDL_HAT_RIGHTUP), "65"},
            {"hat left", 1006, 1020, 5000, nothing, hat(SDL_HAT_LEFT), "68"},
            {"two buttons together", 1006, 1017, 5002, nothing, press({7, 3}), "3"},
            {"held at the click", 1009, 1024, 4001, press({3}),
             [joystick] {
                 // Button 3, down at the click, is waited out; 9, pressed after 3 has been let go,
                 // is taken.
                 QTest::qWait(50);
                 SDL_JoystickSetVirtualButton(joystick, 3, SDL_RELEASED);
                 QTest::qWait(50);
                 SDL_JoystickSetVirtualButton(joystick, 9, SDL_PRESSED);
             },
             "9"},
        };
        auto dlg = OpenDialog();
        // The dialog has counted the pad attached before it opened.
        QCOMPARE(g_joystickCount, 1u);
        for (const Case& c : cases) {
            // Index 2 is Joystick1, the pad; without it no joystick capture starts for that
            // player.
            ControlOf<QComboBox>(*dlg, c.combo)->setCurrentIndex(2);
            c.before();
            Capture(*dlg, c.button, c.during);
            QVERIFY2(LabelText(*dlg, c.label) == c.shown, c.name);
            // Releases all 16 buttons and centres the hat, so nothing is held into the next case's
            // click.
            for (int b = 0; b < 16; ++b)
                SDL_JoystickSetVirtualButton(joystick, b, SDL_RELEASED);
            SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_CENTERED);
        }
    }

    void joystickCaptureNeedsAttachedJoystick()
    {
        SDL_Joystick* joystick = AttachPad();
        auto dlg = OpenDialog();
        // -1 clears the selection, 0 and 1 are Keyboard and Mouse, and 3 is Joystick2, for which
        // no second pad exists; none of them starts a capture, so label 4003 keeps player 1's
        // JOY_DOWN of 3.
        for (const int item : {-1, 0, 1, 3}) {
            ControlOf<QComboBox>(*dlg, 1009)->setCurrentIndex(item);
            // Were a capture started, this would end it with 2.
            Capture(*dlg, 1025, [joystick] { SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED); });
            QVERIFY2(LabelText(*dlg, 4003) == "3", qPrintable(QString::number(item)));
            SDL_JoystickSetVirtualButton(joystick, 2, SDL_RELEASED);
        }
    }

    void joystickPluggedInAfterOpeningIsCaptured()
    {
        auto dlg = OpenDialog();
        // No joystick is attached when the dialog opens; the capture still finds the pad attached
        // afterwards.
        QCOMPARE(g_joystickCount, 0u);
        SDL_Joystick* joystick = AttachPad();
        ControlOf<QComboBox>(*dlg, 1009)->setCurrentIndex(2);
        Capture(*dlg, 1025, [joystick] { SDL_JoystickSetVirtualButton(joystick, 6, SDL_PRESSED); });
        QCOMPARE(LabelText(*dlg, 4003), QString("6"));
    }

    void failedSaveKeepsTheDialogOpenAndSaysWhy()
    {
        namespace fs = std::filesystem;
        struct Case {
            const char* name;
            const char* obstacle;  // made in the way of the save, removed after it
            std::function<void(const fs::path&)> make;
            QString reason;
        };
        // A symlink named config.ini.tmp that points at /dev/full makes the save fail for lack of
        // space, so the save writes through that name; a folder named config.ini makes it fail as
        // a directory.
        const Case cases[] = {
            {"the disk is full", "config.ini.tmp",
             [](const fs::path& at) { fs::create_symlink("/dev/full", at); }, "No space left on device"},
            {"a folder named config.ini", "config.ini",
             [](const fs::path& at) { fs::create_directories(at / "inside"); }, "Is a directory"},
        };
        for (const Case& c : cases) {
            // The obstacle's path is relative, so it is made inside the test's temporary folder.
            c.make(c.obstacle);
            auto dlg = OpenDialog();
            ControlOf<QLineEdit>(*dlg, 1004)->setText("3");
            QString shown;
            // Armed before the click, since the box opens inside that click and blocks until it is
            // answered.
            AnswerMessageBox(*dlg, &shown);
            StderrCapture stderrCapture;
            QTest::mouseClick(ControlOf<QPushButton>(*dlg, 1), Qt::LeftButton);
            const QByteArray printed = stderrCapture.Take();

            QVERIFY2(shown.contains(c.reason), qPrintable(c.name + (": " + shown)));
            // Exactly one line on stderr, ending in a newline and giving the same reason as the
            // box.
            QVERIFY2(printed.count('\n') == 1 && printed.endsWith('\n') && printed.contains(c.reason.toUtf8()),
                     qPrintable(c.name + (": " + printed)));
            QVERIFY2(dlg->isVisible(), c.name);

            // The edits are still there to be saved once the cause is gone.
            fs::remove_all(c.obstacle);
            QTest::mouseClick(ControlOf<QPushButton>(*dlg, 1), Qt::LeftButton);
            QVERIFY2(dlg->result() == QDialog::Accepted, c.name);
            QVERIFY2(HasLine(FileBytes(), "ITERATIONS=3"), c.name);
            // Removes the saved file, so that the next case starts without one.
            QFile::remove(SETTINGS_FILE_NAME);
            ReleaseInput();
        }
    }

    void controlsOfTheTemplate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en_GB";
        QTest::newRow("Japanese") << "ja_JP";
    }

    void controlsOfTheTemplate()
    {
        QFETCH(QString, locale);
        const bool japanese = locale.startsWith("ja");
        struct Row {
            int id;
            const char* kind;
            const char* english;  // null: the text is a value
            const char* japanese;
        };
        const Row rows[] = {
            {1, "QPushButton", "OK", "OK"},
            {2, "QPushButton", "Cancel", "キャンセル"},
            {1000, "QRadioButton", "Window", "ウィンドウ"},
            {1001, "QRadioButton", "Full screen", "フルスクリーン"},
            {1002, "QCheckBox", "Thick lines", "線を太く描画"},
            {1003, "QCheckBox", "Colour marks", "色の目印"},
            {1004, "QLineEdit", nullptr, nullptr},
            {1005, "QLineEdit", nullptr, nullptr},
            {1009, "QComboBox", nullptr, nullptr},
            {1006, "QComboBox", nullptr, nullptr},
            {1029, "QSpinBox", nullptr, nullptr},
            {1030, "QSpinBox", nullptr, nullptr},
            {1010, "QPushButton", "Keyboard ↑", "Keyboard ↑"},
            {1013, "QPushButton", "Keyboard →", "Keyboard →"},
            {1014, "QPushButton", "Keyboard ↓", "Keyboard ↓"},
            {1015, "QPushButton", "Keyboard ←", "Keyboard ←"},
            {1027, "QPushButton", "Keyboard A", "Keyboard A"},
            {1023, "QPushButton", "Joystick ↑", "Joystick ↑"},
            {1024, "QPushButton", "Joystick →", "Joystick →"},
            {1025, "QPushButton", "Joystick ↓", "Joystick ↓"},
            {1026, "QPushButton", "Joystick ←", "Joystick ←"},
            {1028, "QPushButton", "Joystick A", "Joystick A"},
            {1007, "QPushButton", "Keyboard ↑", "Keyboard ↑"},
            {1008, "QPushButton", "Keyboard →", "Keyboard →"},
            {1011, "QPushButton", "Keyboard ↓", "Keyboard ↓"},
            {1012, "QPushButton", "Keyboard ←", "Keyboard ←"},
            {1021, "QPushButton", "Keyboard A", "Keyboard A"},
            {1017, "QPushButton", "Joystick ↑", "Joystick ↑"},
            {1018, "QPushButton", "Joystick →", "Joystick →"},
            {1019, "QPushButton", "Joystick ↓", "Joystick ↓"},
            {1020, "QPushButton", "Joystick ←", "Joystick ←"},
            {1022, "QPushButton", "Joystick A", "Joystick A"},
        };
        QTranslator translator;
        // LoadTranslation reports whether a translation was loaded: true for Japanese, false for
        // English.
        QCOMPARE(LoadTranslation(translator, QLocale(locale)), japanese);
        // Installed only while the dialog is built, since its texts are set then; it is removed
        // before the checks so that later tests run untranslated.
        QCoreApplication::installTranslator(&translator);
        CTOVRENIXConfigDlg dlg;
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(dlg.windowTitle(), QString("TOVRENIXConfig"));
        for (const Row& row : rows) {
            const QWidget* control = dlg.Control(row.id);
            QVERIFY2(control, qPrintable(QString::number(row.id)));
            // The class name is compared exactly, so a subclass of the expected class would fail.
            QCOMPARE(control->metaObject()->className(), row.kind);
            if (row.english)
                QCOMPARE(control->property("text").toString(), QString(japanese ? row.japanese : row.english));
        }
        // The texts without an id: captions, units and group titles.
        QStringList captions;
        for (const QLabel* label : dlg.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label->objectName().isEmpty())
                captions << label->text();
        for (const QGroupBox* group : dlg.findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
            captions << group->title();
        // Both lists are sorted because findChildren gives no fixed order; "Device" comes twice,
        // once per player.
        captions.sort();
        QStringList expected = japanese ? QStringList{"ウィンドウモード ", "物理演算の細かさ", "回/フレーム",
                                                      "爆発エフェクトの数", "個", "操作機器", "操作機器",
                                                      "音楽の音量", "効果音の音量", "全体", "1P操作", "2P操作"}
                                        : QStringList{"Screen mode", "Physics detail", "per frame",
                                                      "Explosion bits", "per blast", "Device", "Device",
                                                      "Music volume", "Effects volume", "General", "Player 1",
                                                      "Player 2"};
        expected.sort();
        QCOMPARE(captions, expected);
        // Twenty value labels: four blocks of five actions each.
        for (const int base : {2000, 3000, 4000, 5000})
            for (int action = 0; action < 5; ++action)
                QVERIFY(qobject_cast<QLabel*>(dlg.Control(base + action)));
        const QStringList items = {"Keyboard", "Mouse", "Joystick1", "Joystick2"};
        // Both device combos list the four items in this order, which the indices used by other
        // tests rely on: 0 Keyboard up to 3 Joystick2.
        for (const int combo : {1009, 1006}) {
            const auto* box = static_cast<QComboBox*>(dlg.Control(combo));
            QStringList shown;
            for (int i = 0; i < box->count(); ++i)
                shown << box->itemText(i);
            QCOMPARE(shown, items);
        }
    }

    // Runs once per locale listed by controlsOfTheTemplate_data.
    void everyTextFitsItsControl_data() { controlsOfTheTemplate_data(); }

    // Each text shows whole in its control, and no control covers another,
    // in every language the tool speaks.
    void everyTextFitsItsControl()
    {
        QFETCH(QString, locale);
        QTranslator translator;
        LoadTranslation(translator, QLocale(locale));
        QCoreApplication::installTranslator(&translator);
        auto dlg = OpenDialog();
        QCoreApplication::removeTranslator(&translator);
        // A volume of three digits is the widest value a spin box shows.
        ControlOf<QSpinBox>(*dlg, 1029)->setValue(100);

        QList<QWidget*> controls;
        // Only visible direct children of the dialog are measured, and only they are compared for
        // overlap.
        for (QWidget* control : dlg->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible())
                continue;
            controls << control;
            const QString name = QString("%1 \"%2\"").arg(control->metaObject()->className(),
                                                          control->property("text").toString());
            const QFontMetrics metrics = control->fontMetrics();
            // geometry is in the dialog's coordinates, so it must lie within the dialog's rect.
            QVERIFY2(dlg->rect().contains(control->geometry()), qPrintable(name + " leaves the dialog"));
            if (const auto* group = qobject_cast<QGroupBox*>(control)) {
                // The title stands on the frame, indented by about a character at each end.
                const int needed = metrics.horizontalAdvance(group->title()) + 2 * metrics.averageCharWidth();
                QVERIFY2(needed <= group->width(), qPrintable(group->title()));
                continue;
            }
            // What the control asks for to show its text (and arrows, box or
            // frame) whole; a push button asks for a width of its own beyond
            // that. An edit box asks for room for many characters: its value
            // need only fit.
            const auto* edit = qobject_cast<QLineEdit*>(control);
            // A line edit's size hint asks for room for many characters, so only its current
            // text's width is required; the height of 0 leaves height to the check below.
            const QSize wanted = edit ? QSize(metrics.horizontalAdvance(edit->text()), 0) : control->sizeHint();
            QVERIFY2(wanted.width() <= control->width(),
                     qPrintable(QString("%1: %2 wide in %3").arg(name).arg(wanted.width()).arg(control->width())));
            // The font's height must fit inside the contents rect, which excludes the frame.
            QVERIFY2(metrics.height() <= control->contentsRect().height(),
                     qPrintable(QString("%1: %2 high in %3").arg(name).arg(metrics.height()).arg(control->height())));
        }
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j) {
                const QWidget* a = controls[i];
                const QWidget* b = controls[j];
                // Group boxes frame other controls by design, so they are left out of the overlap
                // check.
                if (qobject_cast<const QGroupBox*>(a) || qobject_cast<const QGroupBox*>(b))
                    continue;
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(QString("%1 and %2 overlap")
                                        .arg(a->property("text").toString(), b->property("text").toString())));
            }
    }

    void tabWalksTheControlsInTemplateOrder()
    {
        // Starts and ends at OK (1), so the 30 Tab presses wrap from the last control back to the
        // first.
        const int order[] = {1,    2,    1006, 1007, 1008, 1011, 1012, 1017, 1018, 1019, 1020,
                             1021, 1022, 1004, 1005, 1002, 1003, 1029, 1030, 1009, 1010, 1013, 1014, 1015,
                             1023, 1024, 1025, 1026, 1027, 1028, 1};
        auto dlg = OpenDialog();
        QCOMPARE(dlg->focusWidget(), dlg->Control(1));
        for (std::size_t i = 1; i < std::size(order); ++i) {
            QTest::keyClick(dlg->focusWidget(), Qt::Key_Tab);
            const QWidget* expected = dlg->Control(order[i]);
            const QWidget* focus = dlg->focusWidget();
            // An editable combo box has the focus in its edit field.
            QVERIFY2(focus == expected || expected->isAncestorOf(focus),
                     qPrintable(QString("step %1: %2").arg(i).arg(focus ? focus->objectName() : "none")));
        }
    }

    void everyKeyTheToolTakesIsOneTheGameReads()
    {
        std::set<int> gameReads;
        // The codes VirtualKeyFromScancode gives over every SDL scancode, the set that every code
        // the tool takes must fall in.
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
            gameReads.insert(VirtualKeyFromScancode(scancode));
        // A key event gives its code by the character typed, by its evdev
        // code, or by its Qt key.
        std::set<int> toolTakes;
        // Every Unicode code point, 0 to 0x10FFFF.
        for (char32_t c = 0; c < 0x110000; ++c)
            toolTakes.insert(VirtualKeyFromCharacter(static_cast<int>(c)));
        for (int evdev = 0; evdev <= KEY_MAX; ++evdev)
            toolTakes.insert(VirtualKeyFromEvdev(evdev));
        const QMetaEnum qtKeys = QMetaEnum::fromType<Qt::Key>();
        for (int i = 0; i < qtKeys.keyCount(); ++i)
            toolTakes.insert(VirtualKeyFromQtKey(qtKeys.value(i)));
        // 0 means no key, as VirtualKeyFromQtKey gives for keys without one, and is not asked of
        // the game.
        toolTakes.erase(0);
        // VK_F1 + 23 must be among the codes the tool takes, and so, by the loop below, among
        // those the game reads.
        QVERIFY(toolTakes.contains(VK_F1 + 23));
        for (const int vk : toolTakes)
            QVERIFY2(gameReads.contains(vk), qPrintable(QString("code %1").arg(vk)));
    }
};

// QTEST_MAIN makes the application and runs each private slot with init and cleanup around it; the
// moc include builds the Q_OBJECT class declared in this file.
QTEST_MAIN(ConfigDlgTest)
#include "config_dlg_test.moc"
