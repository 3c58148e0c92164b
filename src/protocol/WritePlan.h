#pragma once
// The settings write: the refusals checked before anything is sent, the
// three write commands built from the Settings page, and the plan that puts
// them together. The window and the command line both write with PlanWrite.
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
// The texts the window shows are in SettingsMessages.h.
#include "ModelLimits.h"
#include "SettingsPage.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace protocol {

// Why the window refuses a write, checked before anything is sent.
enum class WriteRefusal { None,
                          R2416GxOver125K,
                          RateNotCalculated,
                          R2481Needs921600 };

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

enum class SettingsGroup { None,
                           Rs232,
                           Can };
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

struct WritePlan {
    WriteRefusal refusal = WriteRefusal::None;       // not None: nothing is sent
    SettingsGroup unbuildable = SettingsGroup::None; // not None: nothing is sent, failed
    QByteArray rs232, timing, can;                   // without checksum; timing empty when not sent
    bool codeConverted = false;                      // false: the stored code text was put back
    bool maskConverted = false;                      // false: the stored mask text was put back
    // The page after the write's rules, as the window shows it (after a
    // refusal: R2481Needs921600 selects kBaudIndex921600).
    SettingsPage page;
};
// The whole write before anything is sent. `storedCode` and `storedMask`
// are the acceptance texts last read or written. Throws ConversionError
// where the window shows the top-level conversion report.
WritePlan PlanWrite(const SettingsPage &page, const ModuleIdentity &module,
                    const QString &storedCode, const QString &storedMask, const QLocale &locale);

} // namespace protocol
