#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <SDL.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/input/joystick.h"
#include "common/settings/settings_file.h"
#include "settings_tool/config_dlg.h"
#include "settings_tool/key_state.h"

namespace {

QByteArray FileBytes()
{
    QFile file(SETTINGS_FILE_NAME);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QByteArray& bytes)
{
    QFile file(SETTINGS_FILE_NAME);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A line of the written file; the last line has no line end.
bool HasLine(const QByteArray& file, const QByteArray& line)
{
    return file.contains(line + "\n") || file.endsWith(line);
}

template <class T>
T* ControlOf(CTOVRENIXConfigDlg& dlg, int id)
{
    T* control = qobject_cast<T*>(dlg.Control(id));
    if (!control)
        qFatal("no control %d of that kind", id);
    return control;
}

QString LabelText(CTOVRENIXConfigDlg& dlg, int id) { return ControlOf<QLabel>(dlg, id)->text(); }

// Clicks a capture button, with `during` run from inside the capture's wait.
void Capture(CTOVRENIXConfigDlg& dlg, int button, const std::function<void()>& during)
{
    QTimer::singleShot(0, &dlg, during);
    QTest::mouseClick(ControlOf<QPushButton>(dlg, button), Qt::LeftButton);
    // Whatever `during` did runs now if no capture was waiting for it.
    QCoreApplication::processEvents();
}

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
    return values;
}

}  // namespace

class ConfigDlgTest : public QObject {
    Q_OBJECT

private:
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
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 16, 1);
        pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        if (!pad)
            qFatal("no virtual joystick: %s", SDL_GetError());
        return pad;
    }

    std::unique_ptr<QTemporaryDir> folder;
    QString startFolder;
    SDL_Joystick* pad = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0, SDL_GetError());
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
        for (int vk = 0; vk < 256; ++vk)
            GetAsyncKeyState(vk);
    }

    void cleanup()
    {
        ReleaseInput();
        if (pad) {
            SDL_JoystickClose(pad);
            SDL_JoystickDetachVirtual(0);
            pad = nullptr;
        }
        QDir::setCurrent(startFolder);
        folder.reset();
    }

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
        QVERIFY(WriteSettingsFile(SETTINGS_FILE_NAME, ToolWrittenValues(windowed)));
        const QByteArray before = FileBytes();
        auto dlg = OpenDialog();
        QTest::mouseClick(ControlOf<QPushButton>(*dlg, 1), Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(FileBytes(), before);
    }

    void noFileLeavesTemplateStateAndOkWritesIt()
    {
        auto dlg = OpenDialog();
        QVERIFY(!ControlOf<QRadioButton>(*dlg, 1000)->isChecked());
        QVERIFY(!ControlOf<QRadioButton>(*dlg, 1001)->isChecked());
        QVERIFY(!ControlOf<QCheckBox>(*dlg, 1002)->isChecked());
        QCOMPARE(ControlOf<QLineEdit>(*dlg, 1004)->text(), QString());
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1009)->currentIndex(), -1);
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1006)->currentText(), QString());
        QCOMPARE(LabelText(*dlg, 5004), QString("48"));
        QCOMPARE(dlg->focusWidget(), dlg->Control(1));

        // Enter goes to the default button, OK.
        QTest::keyClick(ControlOf<QLineEdit>(*dlg, 1005), Qt::Key_Return);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));

        QByteArray expected = "[VIEW_MODE]\nWINDOWED=0\nBOID_LINE=0\nEFFECT_NUM=0\nFONT_NAME=Small Fonts\n"
                              "SMALL_FONT=16\nMIDDLE_FONT=32\nLARGE_FONT=40\n";
        for (const char* header : {"[KEYCONFIG_P1]\n", "[KEYCONFIG_P2]\n"}) {
            expected += header;
            expected += "CONTROLER_MODE=KEYBOARD\n";
            for (const char* device : {"KEY_", "JOY_"})
                for (const char* action : {"LEFT", "RIGHT", "UP", "DOWN", "NEXT"})
                    expected += QByteArray(device) + action + "=48\n";
            expected += "USE_AXIS=1\n";
        }
        expected += "[PHYSICS]\nITERATIONS=0";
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
        const Case cases[] = {
            {"second joystick, none attached",
             [](CTOVRENIXConfigDlg& dlg) { ControlOf<QComboBox>(dlg, 1006)->setCurrentIndex(3); },
             "[KEYCONFIG_P2]\nCONTROLER_MODE=JOYSTICK2"},
            {"number then letters", setText(1005, "12abc"), "EFFECT_NUM=12"},
            {"blanks and a sign", setText(1004, "  -7"), "ITERATIONS=-7"},
            {"only nine characters count", setText(1004, "1234567890"), "ITERATIONS=123456789"},
            {"no digits", setText(1005, "x12"), "EFFECT_NUM=0"},
            {"full screen", [](CTOVRENIXConfigDlg& dlg) { ControlOf<QRadioButton>(dlg, 1001)->click(); },
             "WINDOWED=0"},
            {"window, clicked twice",
             [](CTOVRENIXConfigDlg& dlg) {
                 ControlOf<QRadioButton>(dlg, 1000)->click();
                 ControlOf<QRadioButton>(dlg, 1000)->click();
             },
             "WINDOWED=1"},
            {"thick lines", [](CTOVRENIXConfigDlg& dlg) { ControlOf<QCheckBox>(dlg, 1002)->click(); },
             "BOID_LINE=1"},
            {"item text typed over",
             [](CTOVRENIXConfigDlg& dlg) {
                 QComboBox* combo = ControlOf<QComboBox>(dlg, 1009);
                 combo->setCurrentIndex(1);
                 combo->setEditText("Mous");
             },
             "[KEYCONFIG_P1]\nCONTROLER_MODE=KEYBOARD"},
        };
        for (const Case& c : cases) {
            auto dlg = OpenDialog();
            c.edit(*dlg);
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
        const Case cases[] = {
            {"Cancel", "[VIEW_MODE]\r\nWINDOWED=1 and more", cancel},
            {"Escape", "not a settings file", escape},
            {"Cancel without a file", "", cancel},
        };
        for (const Case& c : cases) {
            QFile::remove(SETTINGS_FILE_NAME);
            if (!c.file.isEmpty())
                WriteBytes(c.file);
            auto dlg = OpenDialog();
            ControlOf<QLineEdit>(*dlg, 1004)->setText("3");
            c.close(*dlg);
            QVERIFY2(dlg->result() == QDialog::Rejected, c.name);
            QVERIFY2(FileBytes() == c.file, c.name);
            QVERIFY2(QFile::exists(SETTINGS_FILE_NAME) == !c.file.isEmpty(), c.name);
            ReleaseInput();
        }
    }

    void fileValuesShowInControls()
    {
        WriteBytes("[VIEW_MODE]\r\nWINDOWED=7\r\nBOID_LINE=0\r\nEFFECT_NUM=-3\r\nFONT_NAME=Mono\r\n"
                   "SMALL_FONT=1\r\nMIDDLE_FONT=2\r\nLARGE_FONT=3\r\n"
                   "[KEYCONFIG_P1]\r\nCONTROLER_MODE=MOUSE\r\n"
                   "KEY_LEFT=90\r\nKEY_RIGHT=88\r\nKEY_UP=67\r\nKEY_DOWN=86\r\nKEY_NEXT=16\r\n"
                   "JOY_LEFT=7\r\nJOY_RIGHT=6\r\nJOY_UP=65\r\nJOY_DOWN=67\r\nJOY_NEXT=0\r\nUSE_AXIS=0\r\n"
                   "[KEYCONFIG_P2]\r\nCONTROLER_MODE=joystick1\r\n"
                   "KEY_LEFT=1\r\nKEY_RIGHT=2\r\nKEY_UP=3\r\nKEY_DOWN=4\r\nKEY_NEXT=5\r\n"
                   "JOY_LEFT=10\r\nJOY_RIGHT=11\r\nJOY_UP=12\r\nJOY_DOWN=13\r\nJOY_NEXT=14\r\nUSE_AXIS=1\r\n"
                   "[PHYSICS]\r\nITERATIONS=0");
        auto dlg = OpenDialog();
        QVERIFY(ControlOf<QRadioButton>(*dlg, 1000)->isChecked());
        QVERIFY(!ControlOf<QRadioButton>(*dlg, 1001)->isChecked());
        QVERIFY(!ControlOf<QCheckBox>(*dlg, 1002)->isChecked());
        QCOMPARE(ControlOf<QLineEdit>(*dlg, 1005)->text(), QString("-3"));
        QCOMPARE(ControlOf<QLineEdit>(*dlg, 1004)->text(), QString("0"));
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1009)->currentText(), QString("Mouse"));
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1006)->currentText(), QString("Keyboard"));
        const std::pair<int, const char*> labels[] = {{2000, "90"}, {2004, "16"}, {4002, "65"},
                                                      {3001, "2"},  {5000, "10"}, {5004, "14"}};
        for (const auto& [id, text] : labels)
            QCOMPARE(LabelText(*dlg, id), QString(text));
    }

    void modeWordSelectsItem()
    {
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
        auto dlg = OpenDialog();
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1009)->currentText(), QString("Joystick1"));
        QCOMPARE(ControlOf<QComboBox>(*dlg, 1006)->currentText(), QString("Keyboard"));
        const std::pair<int, const char*> labels[] = {{2000, "90"}, {2001, "68"}, {2004, "32"}, {4003, "3"},
                                                      {3000, "37"}, {3004, "13"}, {5000, "0"}};
        for (const auto& [id, text] : labels)
            QCOMPARE(LabelText(*dlg, id), QString(text));
        QCOMPARE(ControlOf<QLineEdit>(*dlg, 1004)->text(), QString("10"));

        dlg->OnClickedOk();
        const QByteArray written = FileBytes();
        for (const char* line : {"WINDOWED=0", "BOID_LINE=1", "EFFECT_NUM=5", "FONT_NAME=Mono", "SMALL_FONT=11",
                                 "MIDDLE_FONT=12", "LARGE_FONT=13", "ITERATIONS=10"})
            QVERIFY2(HasLine(written, line), line);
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
        const auto key = [](Qt::Key k) {
            return [k](CTOVRENIXConfigDlg& dlg) { QTest::keyClick(dlg.focusWidget(), k); };
        };
        const auto click = [](Qt::MouseButton b) {
            return [b](CTOVRENIXConfigDlg& dlg) { QTest::mouseClick(dlg.Control(2004), b); };
        };
        // A key with its X11 key code, typing k in the current layout.
        const auto typed = [](Qt::Key k, quint32 native, Qt::KeyboardModifiers modifiers) {
            return [=](CTOVRENIXConfigDlg& dlg) {
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent event(type, k, modifiers, native, 0, 0);
                    QCoreApplication::sendEvent(dlg.focusWidget(), &event);
                }
            };
        };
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
            Capture(*dlg, c.button, [&] { c.input(*dlg); });
            QVERIFY2(LabelText(*dlg, c.label) == c.shown, c.name);
        }
        // The captured keys reached no control: the dialog is still open.
        QVERIFY(dlg->isVisible());
    }

    void keyActivationCapturesNothing()
    {
        auto dlg = OpenDialog();
        for (const Qt::Key activation : {Qt::Key_Space, Qt::Key_Return}) {
            QPushButton* button = ControlOf<QPushButton>(*dlg, 1010);
            button->setFocus();
            // Were a capture started, this would end it with 66.
            QTimer::singleShot(0, dlg.get(), [&] { QTest::keyClick(dlg->focusWidget(), Qt::Key_B); });
            QTest::keyClick(button, activation);
            QCoreApplication::processEvents();
            QCOMPARE(LabelText(*dlg, 2002), QString("48"));
        }
    }

    void keyHeldAtClickIsWaitedOut()
    {
        auto dlg = OpenDialog();
        QWidget* target = dlg->focusWidget();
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
        send(QEvent::KeyPress, 50);
        send(QEvent::KeyPress, 62);
        send(QEvent::KeyRelease, 50);
        QVERIFY(GetAsyncKeyState(16) & 0x8000);
        send(QEvent::KeyRelease, 62);
        QVERIFY(!(GetAsyncKeyState(16) & 0x8000));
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
        const Case cases[] = {
            {"button", 1009, 1023, 4002, nothing, press({5}), "5"},
            {"hat up", 1009, 1026, 4000, nothing, hat(SDL_HAT_UP), "65"},
            {"hat up and right", 1009, 1028, 4004, nothing, hat(SDL_HAT_RIGHTUP), "65"},
            {"hat left", 1006, 1020, 5000, nothing, hat(SDL_HAT_LEFT), "68"},
            {"two buttons together", 1006, 1017, 5002, nothing, press({7, 3}), "3"},
            {"held at the click", 1009, 1024, 4001, press({3}),
             [joystick] {
                 QTest::qWait(50);
                 SDL_JoystickSetVirtualButton(joystick, 3, SDL_RELEASED);
                 QTest::qWait(50);
                 SDL_JoystickSetVirtualButton(joystick, 9, SDL_PRESSED);
             },
             "9"},
        };
        auto dlg = OpenDialog();
        QCOMPARE(g_joystickCount, 1u);
        for (const Case& c : cases) {
            ControlOf<QComboBox>(*dlg, c.combo)->setCurrentIndex(2);
            c.before();
            Capture(*dlg, c.button, c.during);
            QVERIFY2(LabelText(*dlg, c.label) == c.shown, c.name);
            for (int b = 0; b < 16; ++b)
                SDL_JoystickSetVirtualButton(joystick, b, SDL_RELEASED);
            SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_CENTERED);
        }
    }

    void joystickCaptureNeedsAttachedJoystick()
    {
        SDL_Joystick* joystick = AttachPad();
        auto dlg = OpenDialog();
        for (const int item : {-1, 0, 1, 3}) {
            ControlOf<QComboBox>(*dlg, 1009)->setCurrentIndex(item);
            // Were a capture started, this would end it with 2.
            Capture(*dlg, 1025, [joystick] { SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED); });
            QVERIFY2(LabelText(*dlg, 4003) == "48", qPrintable(QString::number(item)));
            SDL_JoystickSetVirtualButton(joystick, 2, SDL_RELEASED);
        }
    }

    void joystickPluggedInAfterOpeningIsCaptured()
    {
        auto dlg = OpenDialog();
        QCOMPARE(g_joystickCount, 0u);
        SDL_Joystick* joystick = AttachPad();
        ControlOf<QComboBox>(*dlg, 1009)->setCurrentIndex(2);
        Capture(*dlg, 1025, [joystick] { SDL_JoystickSetVirtualButton(joystick, 6, SDL_PRESSED); });
        QCOMPARE(LabelText(*dlg, 4003), QString("6"));
    }
};

QTEST_MAIN(ConfigDlgTest)
#include "config_dlg_test.moc"
