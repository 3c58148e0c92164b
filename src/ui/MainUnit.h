#pragma once
// TMainForm: the program's main window. One class; its methods are spread
// over several files by concern (layout, control states, connecting, the
// settings read, writing, option rules, the Test page).
//
// Controls keep the names the window has always had; what the less telling
// ones are:
//   TabSheet1 / TabSheet2      the Settings page / the Test page of PageControl1
//   StatusBar1, StatusPanels   status bar; panels: connection, mode, firmware, maker
//   GroupBox1                  Test page: the CAN message fields (ID, mode, RTR, DLC, D1-D8)
//   GroupBox2                  Settings page: "End of RS-232 Command" (EndCmdRB1-5:
//                              None, CR, LF, CR_LF, LF_CR)
//   GroupBox3                  Settings page: "User-defined CAN baud rate"
//   Label31 / Label33          the fixed Tx CAN ID field's caption / its "(Hex)"
//   BREdit1                    the calculated CAN rate in kbit/s (text only)
//   BT1Edit-BT3Edit            bit timing registers 1-3; ClockModeEdit the clock mode
//   CANSpecificationComboBox   the CAN standard, 2.0A or 2.0B (CANSpecCode its code)
//   CanCodeEdit / CanMaskEdit  acceptance code / mask; CANIDEdit the fixed Tx CAN ID
//   ChkBox_Pair, ChkBox_TxCANID, ChkBox_RespWCANID
//                              pair connection, fixed Tx CAN ID, response with CAN ID
//   Timer2                     the Test page's auto-send timer
//   Edit2, Button1, Button2    hidden diagnostics: "#PM" / "SM1" and the reply
//   F1, A1, Options1, Help1    menus File, Actions, Options, Help; Exit1... their items
//   SerialIOsettings1          Options > "Serial I/O settings...": the connection dialog
//   ReceiveLabel/ListBox       the Test page's receive list
#include "Edition.h"
#include "ModelLimits.h"
#include "QCCom32.h"
#include "SettingsPage.h"
#include "ValEdit1.h"
#include "WritePlan.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTableView;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class SerialReadyNotifier;
class DisarmOnForeignEvent;
class ReceiveListModel;

enum TModuleMode : int { mmNone = 0,
                         mmConfiguration = 1,
                         mmOperation = 2,
                         mmPairTest = 3 };

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const Edition &edition, QWidget *parent = nullptr);
    ~TMainForm() override;

    const Edition &EditionInfo() const { return FEdition; }

    // ---- handlers (each also reachable from tests) ----
    void FormCreate();
    void QuitToolButtonClick();
    void AboutToolButtonClick();
    void SettingToolButtonClick();
    void ConnectToolButtonClick();
    void DisconnectToolButtonClick();
    void GetModuleInformation();
    void GetModuleSettings();
    // The control states of "not connected", "configuration" and "operation
    // or pair test"; the last one ends by running the receive loop, so it
    // returns only when the connection has ended.
    void AllEditStatus();
    void SettingButtonClick();
    void DefaultButtonClick();
    void CANSpecificationComboBoxChange();
    void CANBaudrateComboBoxChange();
    void CalculateBtnClick();
    void ChkBox_PairClick();
    void ChkBox_TxCANIDClick();
    void EndCmdRB1Click();
    void EndCmdRB2Click();
    void EndCmdRB3Click();
    void EndCmdRB4Click();
    void EndCmdRB5Click();
    void Button1Click();
    void Button2Click();
    void CANCheckBoxClick();
    void ModeEditChange();
    void RTREditChange();
    void DLCEditChange();
    void SendBitBtnClick();
    void AutoBitBtnClick();
    void StopBitBtnClick();
    void Timer2Timer();
    void IntervalEditChange();
    void SetBitBtnClick();
    void ReceiveBitBtnClick();
    void ClearBitBtnClick();
    void SaveBitBtnClick();
    void ReceiveLoop();

    // ---- main-window state ----
    bool FConnected = false;
    TModuleMode FModuleMode = mmNone;
    QString FModuleName;
    QString FFirmwareVersion;
    int FFirmwareMajor = 0;
    QString FUtilityVersion;
    int FBaudIndex = 0;
    bool FChecksumOn = false;
    bool FPairTestRequested = false;
    bool FConnectRequested = false;
    bool FDisplayReceived = false; // also what ReceiveBitBtn's caption says

    // ---- state of the window's unit (survives disconnections) ----
    QByteArray LastResponse;
    QString CompanyName;
    int CANReservedCode = 0;
    int EndOfCommandCode = 0;
    // The acceptance texts as last read or written (a write puts them back
    // into a field whose text does not convert) and the Tx CAN ID as last
    // read from a pair-capable module.
    QString AcceptanceCodeText, AcceptanceMaskText, TxCANIDText;

    // ---- non-visual parts ----
    TQCCom32 ComPort;
    QTimer *Timer2 = nullptr;

    // ---- tool bar, menus, status bar, pages ----
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ConnectToolButton = nullptr, *DisconnectToolButton = nullptr,
                *SettingToolButton = nullptr, *QuitToolButton = nullptr,
                *AboutToolButton = nullptr;
    QMenuBar *MainMenu1 = nullptr;
    QMenu *F1 = nullptr, *A1 = nullptr, *Options1 = nullptr, *Help1 = nullptr;
    QAction *Exit1 = nullptr, *Connect1 = nullptr, *Disconnect1 = nullptr,
            *SerialIOsettings1 = nullptr, *About1 = nullptr;
    QWidget *StatusBar1 = nullptr;
    std::array<QLabel *, 4> StatusPanels{};
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    QLineEdit *Edit2 = nullptr; // hidden; absent (nullptr) in the single-model edition

    // ---- Settings page ----
    QGroupBox *RS232GroupBox = nullptr;
    QComboBox *RS232BaudrateComboBox = nullptr, *RS232DataBitComboBox = nullptr,
              *RS232StopBitComboBox = nullptr, *RS232ParityComboBox = nullptr,
              *RS232ChecksumComboBox = nullptr, *RS232RespondComboBox = nullptr;
    QGroupBox *CANGroupBox = nullptr;
    QComboBox *CANSpecificationComboBox = nullptr, *CANBaudrateComboBox = nullptr;
    TNumberEdit *CanCodeEdit = nullptr, *CanMaskEdit = nullptr, *CANIDEdit = nullptr;
    QCheckBox *ChkBox_Pair = nullptr, *ChkBox_TxCANID = nullptr, *ChkBox_RespWCANID = nullptr;
    QLabel *Label31 = nullptr, *Label33 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QRadioButton *EndCmdRB1 = nullptr, *EndCmdRB2 = nullptr, *EndCmdRB3 = nullptr,
                 *EndCmdRB4 = nullptr, *EndCmdRB5 = nullptr;
    // User-defined timing group; all nullptr in the single-model edition.
    QGroupBox *GroupBox3 = nullptr;
    TNumberEdit *ClockModeEdit = nullptr, *BT1Edit = nullptr, *BT2Edit = nullptr,
                *BT3Edit = nullptr, *BREdit1 = nullptr;
    QPushButton *CalculateBtn = nullptr;
    QPushButton *SettingButton = nullptr, *DefaultButton = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr; // hidden; nullptr in single

    // ---- Test page ----
    QLabel *ReceiveLabel = nullptr;
    // A one-column table: it appends to a long list in constant time, where a
    // list view lays out every row again on each insertion.
    QTableView *ReceiveListBox = nullptr;
    ReceiveListModel *ReceiveList = nullptr; // the entries behind ReceiveListBox
    QPushButton *ClearBitBtn = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    TNumberEdit *IDEdit = nullptr, *ModeEdit = nullptr, *RTREdit = nullptr, *DLCEdit = nullptr;
    TNumberEdit *D1Edit = nullptr, *D2Edit = nullptr, *D3Edit = nullptr, *D4Edit = nullptr,
                *D5Edit = nullptr, *D6Edit = nullptr, *D7Edit = nullptr, *D8Edit = nullptr;
    std::array<TNumberEdit *, 8> DataEdits() const
    {
        return {D1Edit, D2Edit, D3Edit, D4Edit, D5Edit, D6Edit, D7Edit, D8Edit};
    }
    QCheckBox *CANCheckBox = nullptr;
    QLineEdit *SendEdit = nullptr;
    QPushButton *AutoBitBtn = nullptr, *StopBitBtn = nullptr, *SendBitBtn = nullptr,
                *SetBitBtn = nullptr, *SaveBitBtn = nullptr, *ReceiveBitBtn = nullptr;
    TNumberEdit *IntervalEdit = nullptr;

    // True while the window is closing: every loop ends at its next turn.
    bool Closing() const { return FClosing; }

    // Input the receive loop did not list: bytes of lines read while listing
    // was stopped ("Start" offered).
    struct ReceiveDrops {
        uint64_t bytesWhilePaused = 0;
        uint64_t linesWhilePaused = 0;
    };
    const ReceiveDrops &DroppedInput() const { return FReceiveDrops; }

    // The module as the settings rules see it, and the Settings page's contents.
    protocol::ModuleIdentity CurrentModule() const;
    protocol::SettingsPage PageFromControls() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The device went away while connected: end the connection as
    // Disconnect does and say so once (MainUnitStates.cpp).
    void HandleDeviceLost();

    // layout (MainUnitLayout.cpp)
    void BuildWindow();
    void BuildToolBarAndMenus();
    void BuildSettingsPage();
    void BuildTestPage();
    void ConnectHandlers();

    // exchanges (MainUnitConnect.cpp)
    // One command/reply exchange: empty LastResponse, write, read.
    // Returns false when the connection ended meanwhile (disconnect, close,
    // device gone): the caller stops.
    bool Exchange(const QByteArray &line, bool readOnlyIfWritten = false);
    bool ConnectionStillCurrent(uint64_t epoch) const;
    QString MakerNotice() const;
    void FillRs232BaudList();
    // Steps of the connect procedure: the firmware a wake-up reply names; the
    // Test page in operation mode with its receive loop; a failed attempt
    // (mode none, the message, the port closed, the states).
    void TakeFirmwareFromWakeUpReply();
    // The connect procedure started at `epoch` may go on; when the window
    // closed meanwhile with nothing connected, the port is closed here.
    bool ConnectProcedureCurrent(uint64_t epoch);
    // Configuration mode at the configuration rate: identification, the
    // model's rate list, the settings read, the control states.
    void EnterConfigurationMode(uint64_t epoch);
    // The Test page with its receive loop until the connection ends. A
    // configuration-mode module reached at another rate is used so too, and
    // then the module's baud index is taken from the RS-232 list.
    void EnterOperationMode(bool takeBaudIndexFromList = false);
    void FailConnect(const QString &message);
    // The wake-up with its checksum, after the plain one had no answer or was refused.
    void ConnectWithChecksummedWakeUp(const QString &port, uint64_t epoch);

    // The settings read (MainUnitRead.cpp). The page to read into: the
    // controls, with the Tx CAN ID text as last read.
    protocol::SettingsPage PageToRead() const;
    // One group's query; false when the read ends there (no reply: its
    // message shown; connection ended).
    bool QuerySettingsGroup(const QByteArray &query, const QString &noReplyText);
    // A page's groups shown in the controls, each in the order that runs
    // the option rules as a user's change would.
    void ShowRs232Selections(const protocol::SettingsPage &page);
    void ShowCanGroup(const protocol::SettingsPage &page, bool withPairPart);
    void ShowPairPart(const protocol::SettingsPage &page);
    // Applies the rule of the page's end-of-command choice unless the
    // choice and the two check boxes it decides are shown already.
    void ShowEndOfCommand(const protocol::SettingsPage &page);
    void ShowTimingGroup(const protocol::SettingsPage &page);
    // The identifier fields' width, maximum and texts for the page's standard.
    void ShowIdentifierFields(const protocol::SettingsPage &page);

    // The write (MainUnitWrite.cpp): the plan's page shown in the controls
    // (acceptance fields, the end of command, the Tx CAN ID).
    void ShowWritePage(const protocol::WritePlan &plan);
    // An acceptance field after the write's conversion; a converted text
    // shown as eight digits becomes the stored one.
    void ShowAcceptanceField(TNumberEdit *field, QString &stored, const QString &text,
                             int32_t value, bool converted);
    void ShowTxCanId(const protocol::SettingsPage &page);
    // Each sends one group's command; false when the connection ended.
    bool WriteRs232Group(const QByteArray &command, bool &acknowledged);
    bool WriteTimingGroup(const QByteArray &command, bool &acknowledged);
    bool WriteCanGroup(const QByteArray &command, bool &acknowledged);
    // "Setting OK!!!" (the module's baud index becomes the one written) or "Setting Failed!!!".
    void ReportWriteOutcome(bool succeeded, int writtenBaudIndex);

    // The three control states (MainUnitStates.cpp).
    void ShowNotConnectedState();
    void ShowConnectedCommonState();
    void ShowConfigurationState();
    void ShowOperationState();
    void ResetTestPageFields();

    const Edition &FEdition;
    bool FClosing = false;
    // Incremented whenever a connection ends; a procedure that waited for a
    // reply compares it with the value it started with.
    uint64_t FConnectionEpoch = 0;
    // Nesting depth of exchanges waiting for a reply (Connect, Setting,
    // Defaults, the hidden buttons do nothing while it is above 0).
    int FExchangeDepth = 0;
    bool FDeviceLostReported = false;
    bool FSendErrorShowing = false; // collapses repeated auto-send reports
    SerialReadyNotifier *FPortNotifier = nullptr;

    // ---- internals of the configuration-mode files (connect, read, write, rules) ----
    // A command is waiting for its reply: Connect, Setting, Defaults and the
    // hidden buttons do nothing meanwhile.
    bool ExchangeBusy() const;
    // Whether the last Exchange wrote its whole line.
    bool FLastWriteComplete = false;
    // Sends one settings command with its checksum; `acknowledged` tells
    // whether the reply starts with `ack`. False when the connection ended.
    bool SendSetting(const QByteArray &command, const QByteArray &ack, bool &acknowledged);
    // The hidden diagnostic buttons: one checksummed line, reply into Edit2.
    void SendDiagnosticLine(const QByteArray &text);
    // The user-defined timing fields and the Calculate button.
    void SetTimingGroupEnabled(bool enabled);
    // The end-of-command choices with their frame and captions; the pair
    // options are those plus the Tx CAN ID and response check boxes.
    void SetEndOfCommandGroupEnabled(bool enabled);
    void SetPairOptionsEnabled(bool enabled);
    // "CR", "LF", "CR_LF" or "LF_CR" (`code` 1 to 4, its radio button `own`).
    void ShowEndOfCommandChoice(int code, QRadioButton *own);

    // ---- internals of the Test page file ----
    // Connected in operation or pair-test mode, and the window not closing.
    bool ReceiveLoopCondition() const;
    // Timer2's period; a running timer restarts only when it changes.
    void SetAutoSendInterval(int ms);
    // FPortNotifier for the port (it follows the port across reopening).
    void EnsurePortNotifier();
    // The port's notifier on (until an event the loop does not own) or off.
    void ArmPort();
    void DisarmPort();
    // Blocks until window events arrive, with `watchPort` until the port is
    // readable too, and at most `wakeAfterMs` milliseconds.
    void WaitForEventsOrPort(bool watchPort, int wakeAfterMs);
    // Makes sure the loop wakes within `ms` milliseconds.
    void WakeLoopWithin(int ms);
    // Everything waiting in the port, read in as few reads as it takes.
    QByteArray ReadWaitingInput();
    // Reads one entry if bytes are waiting (completing a line that came in
    // part as ReadResponse does) into LastResponse, and lists it or counts it
    // as dropped; false when nothing was waiting.
    bool ReceiveWaiting();
    // Shows the entries read since the last call and keeps the newest in view.
    void ShowNewEntries();
    // The device went away: stop auto-send, end the connection, say so once.
    void ReportDeviceLoss();
    // Ends an idle wait when no event would: nested in a read, or when
    // entries wait to be shown.
    QTimer *FLoopWakeTimer = nullptr;
    DisarmOnForeignEvent *FPortDisarmer = nullptr;
    int FReceiveLoopDepth = 0;
    ReceiveDrops FReceiveDrops;

    friend class MainFormTestAccess;
};
