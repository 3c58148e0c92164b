#pragma once
// The Settings page as a plain value (SettingsPage), its lists and
// identifier fields, and the option rules that a read and a write apply to
// it.
//
// The window fills a page from its controls, hands it to the shared rules
// and shows the page they return in its controls, in its own order
// (checking a box there runs the box's handler); the command line fills one
// from a module's replies and from its arguments. Both read with the same
// steps (PageRead.h) and write with the same plan (WritePlan.h), so they
// see, refuse and send the same.
#include "ModelLimits.h"

#include <QLocale>
#include <QString>
#include <cstdint>

namespace protocol {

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
    int rs232Baud = 12; // 15 for the R-2481's list
    int canBaud = 11;   // 10 without the user-defined entry
};
ListSizes ListSizesFor(const ModuleIdentity &module);
// `code` when it is an entry of a list of `size`, else -1 (no selection).
int ListSelection(int code, int size);

// ---- the user-defined timing fields ----

// The rate the timing texts give, as the window shows it: the clock mode by
// its field value (FieldHexValue), the registers converted as "$"+text
// (ConversionError for one that does not convert).
QString CalculatedRateText(const SettingsPage &page, const QLocale &locale);
// A preset CAN rate: timing texts "0", "00", "00", "00", rate "0", disabled.
void ResetTimingFields(SettingsPage &page);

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

} // namespace protocol
