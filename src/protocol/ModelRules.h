#pragma once
// The settings rules that the window and the command line share: what a
// module's model and firmware allow, what the Defaults button selects, the
// option rules that a read and a write apply to the Settings page, the writes
// that are refused and their texts, and the three write commands built from
// the page.
//
// The page is a plain value (SettingsPage). The window fills one from its
// controls, hands it to these functions and shows the page they return in
// its controls, in its own order (checking a box there runs the box's
// handler); the command line fills one from a module's replies and from its
// arguments. Both read with the same steps (PageFromReplies, or its three
// steps for a caller that exchanges in between) and write with PlanWrite, so
// they see, refuse and send the same.
//
// A write, in order (PlanWrite does all of it):
//   1. CheckWriteRefusal: a refused write sends nothing and shows
//      WriteRefusalText(refusal). (R2481Needs921600: the plan's page selects
//      kBaudIndex921600 in the RS-232 list.)
//   2. FirstUnbuildableGroup: a group whose command cannot be built (a list
//      without selection, a reserved code that is not one digit) means that
//      nothing is sent and the outcome is "Setting Failed!!!".
//   3. Rs232GroupCommand, TimingGroupCommand (only when UsesTimingGroup;
//      it throws ConversionError for a register text that does not convert,
//      before anything is sent), then the acceptance fields (TakeAcceptanceText),
//      ApplyPairOffRule, ApplyTxCanIdNotZeroRule and CanGroupCommand.
//   4. The commands go out in that order, each with its checksum line
//      (WithChecksumLine) and acknowledged by kAckRs232, kAckTiming, kAckCan.
//      WriteSucceeded decides "Setting OK!!!" or "Setting Failed!!!".
#include "Identification.h"
#include "Settings.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace protocol {

// The module takes configuration commands at this rate only; a wake-up
// answered with "S" at any other rate means operation mode.
constexpr int32_t kConfigurationBaud = 115200;
// The configuration rate's place in the list; the start value of the
// module's baud index and the connection dialog's entry in configuration mode.
constexpr int kConfigurationBaudIndex = kBaudIndex115200;

// The R-2416-GX's CAN controller runs at 125 kbit/s at most.
constexpr double kR2416GxMaxKbps = 125.0;
// CAN rate list indexes above 125K: 5 to 8 (250K, 500K, 800K, 1000K). 9 is
// 83.3K, which lies below though it stands after 1000K in the list; 10 is
// the user-defined rate, judged by its calculated value instead.
bool CanBaudIndexAbove125K(int canBaudIndex);

// An R-2481 with firmware older than 3.00 runs its RS-232 side at 921600
// only; the multi-model edition refuses any other write to it.
bool Needs921600Only(const QString &model, const QString &firmwareVersion);

// ---- CAN standard and identifier fields ----

// The standard list's selection: 0 is 2.0A; 1, or no selection (-1, or any
// other code), is 2.0B.
bool IsStandard20A(int standardIndex);
// Identifier fields (acceptance code and mask, Tx CAN ID): 3 hex digits and
// 11 bits in 2.0A, 8 digits and 29 bits in 2.0B.
int IdentifierDigits(bool standard20A);
int32_t IdentifierMaxValue(bool standard20A);
// The value as the field shows it: IdentifierDigits upper-case hex digits
// (a negative value gives eight).
QString IdentifierText(int32_t value, bool standard20A);

// ---- the module and the edition ----

struct ModuleIdentity {
    QString model;            // "#PM" name ("R-2416" until one is read)
    QString firmwareVersion;  // "#PV" text, e.g. "3.00"
    int firmwareMajor = 0;    // digit value of the version's first character
    bool multiModel = true;   // edition with the model rules (refusals, 921600 list)
    bool userDefinedTiming = true; // edition with the user-defined timing group
};
// The timing group is read and written: the edition has it and the firmware
// is version 3.
bool UsesTimingGroup(const ModuleIdentity &module);
// Pair-capable module: long CAN command "$P121" and the pair part of "#P1".
bool UsesLongCanForm(const ModuleIdentity &module);

// ---- the Settings page ----

// End-of-command codes (the radio buttons "None", "CR", "LF", "CR_LF", "LF_CR").
constexpr int kEndOfCommandNone = 0;
constexpr int kEndOfCommandCodes = 5;

struct SettingsPage {
    // Selected list indexes; -1 = no selection.
    int rs232Baud = -1, dataBit = -1, stopBit = -1, parity = -1, checksum = -1,
        errorResponse = -1;
    int standard = -1, canBaud = -1;
    int reserved = 0; // CANReservedCode: not shown, written back as read
    // Identifier fields: the text shown and the value the field holds.
    QString acceptanceCodeText, acceptanceMaskText, txCanIdText;
    int32_t acceptanceCode = 0, acceptanceMask = 0, txCanId = 0;
    bool pair = false, fixedTxCanId = false, responseWithCanId = false;
    int endOfCommand = kEndOfCommandNone;
    // User-defined timing: the field texts and the shown rate ("125.00").
    QString clockModeText = QStringLiteral("0"), bt1Text = QStringLiteral("00"),
            bt2Text = QStringLiteral("00"), bt3Text = QStringLiteral("00"),
            rateText = QStringLiteral("0");
    bool timingEnabled = false;

    bool operator==(const SettingsPage &) const = default;
};

// The list sizes a page's selections are checked against.
struct ListSizes {
    int rs232Baud = 12;  // 15 for the R-2481's list
    int canBaud = 11;    // 10 without the user-defined entry
};
ListSizes ListSizesFor(const ModuleIdentity &module);
// `code` when it is an entry of a list of `size`, else -1 (no selection).
int ListSelection(int code, int size);

// ---- option rules (each gives the same result when applied twice) ----

// The standard rule: each identifier field's value lowered to the standard's
// maximum and its text padded to the standard's width.
void ApplyStandardRule(SettingsPage &page);
// The pair-connection rule on the selections: with pair connection on, no
// line checksum and no error response (both lists "No").
void ApplyPairRule(SettingsPage &page);
// The fixed-Tx-CAN-ID rule when the box is off: the ID text padded.
void ApplyFixedTxCanIdRule(SettingsPage &page);
// The end-of-command rule for `code` (0 to 4). "None" turns the fixed Tx CAN
// ID on and the response with CAN ID off. Another code changes nothing.
void ApplyEndOfCommandRule(SettingsPage &page, int code);
// The write's rules. Pair connection off: the Tx CAN ID becomes 0 and the end
// of command "None". Returns whether it applied (pair off).
bool ApplyPairOffRule(SettingsPage &page);
// A Tx CAN ID of 0 becomes 1, its text "001" or "00000001". Returns whether
// it applied.
bool ApplyTxCanIdNotZeroRule(SettingsPage &page);

// ---- the settings read ----

// "#P0": the six RS-232 selections. An out-of-list code selects nothing.
void PlaceRs232Reply(SettingsPage &page, const QByteArray &reply, const ListSizes &sizes);
// "#P1": the standard, CAN rate and reserved code; the identifier texts by
// the layout of the standard selected (values derived by FieldHexValue); on
// a pair-capable module the flags with the pair, fixed-Tx-ID and
// end-of-command rules. A module that is not pair-capable leaves the flags
// and the end of command as they were, and the Tx CAN ID text as it was
// (its value derived from it again).
void PlaceCanReply(SettingsPage &page, const QByteArray &reply, const ModuleIdentity &module,
                   const ListSizes &sizes);
// Flags read from "#P1": on unless the character is "0" (an absent one is on).
bool FlagIsOn(const QByteArray &flag);
// The read asks for the timing group ("#PU"): timing group used and the
// user-defined CAN rate selected.
bool ReadsTimingGroup(const SettingsPage &page, const ModuleIdentity &module);
// "#PU": the four field texts, the fields enabled and the rate calculated
// from them. Throws ConversionError for a non-hex character at 3..9,
// leaving the page unchanged.
void PlaceTimingReply(SettingsPage &page, const QByteArray &reply, const QLocale &locale);
// The rate the timing texts give, as the window shows it: the clock mode by
// its field value (FieldHexValue), the registers converted as "$"+text
// (ConversionError for one that does not convert).
QString CalculatedRateText(const SettingsPage &page, const QLocale &locale);
// A preset CAN rate: timing texts "0", "00", "00", "00", rate "0", disabled.
void ResetTimingFields(SettingsPage &page);

// The read's three steps, each placing one non-empty reply on the page as
// it is then (the window lets other handlers run while it waits for the
// next reply, so it starts each step from what its controls show). The
// Tx CAN ID text of the page handed to PageWithCanReply must be the one last
// read from a pair-capable module (empty before any): a module that is not
// pair-capable puts that text back into the field, whatever the field showed.
SettingsPage PageWithRs232Reply(const SettingsPage &page, const ModuleIdentity &module,
                                const QByteArray &reply);
// The CAN reply with its pair part and the pair options' rules. Unless the
// timing group is read next (ReadsTimingGroup), the read ends here: the
// timing fields reset (UsesTimingGroup) and the standard rule applied.
SettingsPage PageWithCanReply(const SettingsPage &page, const ModuleIdentity &module,
                              const QByteArray &reply);
// The timing reply and the standard rule: the read's last step. Throws
// ConversionError (PlaceTimingReply), leaving the page unchanged.
SettingsPage PageWithTimingReply(const SettingsPage &page, const QByteArray &reply,
                                 const QLocale &locale);
// The CAN reply's fields as the read takes them, in the layout of the
// standard that `page` (the page after PageWithCanReply) selects: the
// acceptance texts a later write puts back (PlanWrite's storedCode and
// storedMask, the texts before the standard rule) and, from a pair-capable
// module (hasPairPart), the Tx CAN ID text as last read.
CanFields CanFieldsAsRead(const SettingsPage &page, const QByteArray &canReply,
                          const ModuleIdentity &module);

// The whole read, its three steps with these replies: `previous` is what the
// page held before (a module that is not pair-capable keeps its pair part),
// with the Tx CAN ID text as PageWithCanReply needs it. `timingReply` is
// looked at only when ReadsTimingGroup. An empty reply ends the read there
// (the window shows its error then; after an empty timing reply the
// standard rule is not applied), and so does a timing reply that does not
// convert (ConversionError is thrown).
SettingsPage PageFromReplies(const SettingsPage &previous, const ModuleIdentity &module,
                             const QByteArray &rs232Reply, const QByteArray &canReply,
                             const QByteArray &timingReply, const QLocale &locale);

// ---- the write ----

// Why the window refuses a write, checked before anything is sent.
enum class WriteRefusal { None, R2416GxOver125K, RateNotCalculated, R2481Needs921600 };
// The message the window shows for a refusal (empty for None).
QString WriteRefusalText(WriteRefusal refusal);

// The shown rate is the one the timing texts give (FormatBitRate of
// CalculateBitRate in `locale`); false when a text does not convert. A rate
// shown for earlier register values therefore counts as not calculated.
bool ShownRateMatchesRegisters(const SettingsPage &page, const QLocale &locale);

// Multi-model edition only (the single-model edition refuses nothing).
// With the timing group: user-defined rate -> the shown rate is read
// (ConversionError when it is no decimal number in `locale`); above 125
// on an R-2416-GX it is refused, 0 or not the registers' rate is
// RateNotCalculated; a preset above 125K on an R-2416-GX is refused. Then,
// older firmware on an R-2481: R2481Needs921600.
WriteRefusal CheckWriteRefusal(const SettingsPage &page, const ModuleIdentity &module,
                               const QLocale &locale);

enum class SettingsGroup { None, Rs232, Can };
// The first group whose command cannot be built from the page, or None.
SettingsGroup FirstUnbuildableGroup(const SettingsPage &page);

// "$P009..." from the six RS-232 selections.
QByteArray Rs232GroupCommand(const SettingsPage &page);
// User-defined rate: "$PU09" and the four texts converted as "$"+text
// (ConversionError names the first that does not convert); a preset rate:
// "$PU090000000".
QByteArray TimingGroupCommand(const SettingsPage &page);
// "$P121..." (pair-capable) or "$P115..." from the standard, rate, reserved
// code, the identifier values, the pair flags (all "0" without pair
// connection) and the end of command.
QByteArray CanGroupCommand(const SettingsPage &page, const ModuleIdentity &module);

// An acceptance field's text as the write takes it: the "$"+text value, or
// nothing when it does not convert (the field then shows its stored text).
std::optional<int32_t> ConvertAcceptanceText(const QString &text);
// On a page without the window's fields: the field's text converted (the
// text stays as it was; the window's field shows eight digits where its
// maximum lets it), or the stored text put back (text and value). Returns
// whether the text converted.
bool TakeAcceptanceText(QString &text, int32_t &value, const QString &stored);

// The outcome: every command sent was acknowledged (the timing command only
// when it was sent) and the acceptance mask converted.
bool WriteSucceeded(bool rs232Acked, bool timingAcked, bool canAcked, bool maskConverted);
// What the window shows for the outcome: "Setting OK!!!" or "Setting Failed!!!".
QString WriteOutcomeText(bool succeeded);

// What the window shows when a settings group's query gets no answer.
inline const QString kNoRs232ReplyText = QStringLiteral("Get Module COM Setting Error!");
inline const QString kNoCanReplyText = QStringLiteral("Get Module CAN Setting Error!");
inline const QString kNoTimingReplyText = QStringLiteral("Get Module CAN Setting Error2!");

struct WritePlan {
    WriteRefusal refusal = WriteRefusal::None; // not None: nothing is sent
    SettingsGroup unbuildable = SettingsGroup::None; // not None: nothing is sent, failed
    QByteArray rs232, timing, can; // without checksum; timing empty when not sent
    bool codeConverted = false; // false: the stored code text was put back
    bool maskConverted = false; // false: the stored mask text was put back
    // The page after the write's rules, as the window shows it (after a
    // refusal: R2481Needs921600 selects kBaudIndex921600).
    SettingsPage page;
};
// The whole write before anything is sent. `storedCode` and `storedMask`
// are the acceptance texts last read or written. Throws ConversionError
// where the window shows the top-level conversion report.
WritePlan PlanWrite(const SettingsPage &page, const ModuleIdentity &module,
                    const QString &storedCode, const QString &storedMask, const QLocale &locale);

// ---- the Defaults button ----

// What the Defaults button selects before it writes.
struct DefaultSelections {
    int rs232Baud = kBaudIndex115200; // kBaudIndex921600 for the R-2481 (multi-model)
    int dataBit = 3;                  // "8"
    int stopBit = 0;                  // "1"
    int parity = 0;                   // "None"
    int checksum = 0;                 // "No"
    int errorResponse = 0;            // "No"
    int standard = 0;                 // "2.0A"
    int canBaud = 4;                  // "125K"
    int reserved = 0;
    const char *acceptanceCode = "000";
    const char *acceptanceMask = "000";
    bool pairConnection = false;
};
DefaultSelections DefaultSettings(bool multiModel, const QString &model);
// The page the Defaults button writes, from the page shown (the Tx CAN ID
// and the pair check boxes stay as shown; the identifier fields keep their
// width: the window does not apply the standard rule here).
SettingsPage DefaultPage(const SettingsPage &shown, const ModuleIdentity &module);

} // namespace protocol
