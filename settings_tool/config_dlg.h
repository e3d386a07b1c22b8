#pragma once
// The settings tool's one dialog. It shows config.ini when it opens (the
// game's own values where the file has none), writes the whole file on OK and
// leaves it alone on Cancel or Escape; its capture buttons take a key or a
// joystick button into the code label beside them.
#include <QDialog>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "common/input/win_types.h"
#include "common/settings/settings_file.h"

class QCloseEvent;

class CTOVRENIXConfigDlg : public QDialog {
    Q_OBJECT

public:
    CTOVRENIXConfigDlg();

    // Reads config.ini into the controls and opens the joysticks for this
    // dialog. Call once, before the dialog is shown.
    void OnInitDialog();
    // OnInitDialog, then runs the dialog until it closes; its result.
    int DoModal();

    // The control with a template id (its object name), null for none.
    QWidget* Control(int id) const;

    // Writes config.ini from the controls and closes the dialog. When the file
    // cannot be written, says why in a message box and on stderr, and the
    // dialog stays open with its edits.
    void OnClickedOk();
    void OnClickedFullScreen();
    void OnClickedWindow();

    // Wait until no key or mouse button is down, then show the lowest code
    // pressed in label. Started by Enter or the space bar, it takes nothing.
    void CaptureKey(int label);
    // Likewise for a button of the player's joystick (hat directions 65 to
    // 80). Takes nothing when the player's device is not an attached
    // joystick. There is no time-out: with the joystick unplugged it waits
    // until it returns, the dialog still repainting meanwhile.
    void CaptureJoyButton(int label, int player);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateGeneralControls();
    void CreateVolumeControls();
    void CreatePlayerControls(int player);
    void CreateCodeRows();
    void SetTabOrder();

    void ShowViewSection(const RawView& view);
    void ShowKeySection(int player, const RawPlayerKeys& keys);
    void ShowPhysicsSection(const RawPhysics& physics);
    void ShowAccessibilitySection(const RawAccessibility& accessibility);
    void ShowAudioSection(const RawAudio& audio);
    SettingsFileValues ValuesFromControls() const;
    void ReportSaveFailure(const std::error_code& error);

    // The integer leading a control's text, fallback when it has none.
    std::int32_t ControlInteger(int id, std::int32_t fallback) const;
    void SetControlNumber(int id, std::int32_t value);
    // Runs pass after each key or mouse event and on a short timer until it
    // gives a code; input reaches no control meanwhile. None when the program
    // is told to quit before a code comes.
    std::optional<int> WaitForCode(const std::function<std::optional<int>()>& pass, bool grabMouse);

    QIcon m_hIcon;
    WindowHandle joystickReceiver;
    bool capturing = false;
    // Written back as read; the game's own values where nothing was read, so
    // that the game can read the rest of the file.
    std::string fontName;
    std::int32_t smallFont;
    std::int32_t middleFont;
    std::int32_t largeFont;
};
