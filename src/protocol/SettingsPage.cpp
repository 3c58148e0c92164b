/*
 * Implements the Settings page helpers: identifier width and range for each CAN standard, list
 * sizes for a module, the rate calculated from the timing texts, and the option rules that edit a
 * SettingsPage in place. The rules change only fields of the page they are given, so the window
 * and the command line can apply them in the order their own flow needs. ApplyPairOffRule calls
 * ApplyEndOfCommandRule, so turning pair connection off also forces the fixed Tx CAN ID on.
 */
#include "SettingsPage.h"

#include "BitRate.h"
#include "HexText.h"
#include "Identification.h"
#include "Settings.h"

#include <initializer_list>
#include <utility>

namespace protocol {

namespace {

constexpr int32_t kMax11Bit = 0x7FF;
constexpr int32_t kMax29Bit = 0x1FFFFFFF;

} // namespace

// ---- CAN standard and identifier fields ----

bool IsStandard20A(int standardIndex)
{
    return standardIndex == 0;
}

int IdentifierDigits(bool standard20A)
{
    return standard20A ? 3 : 8;
}

int32_t IdentifierMaxValue(bool standard20A)
{
    return standard20A ? kMax11Bit : kMax29Bit;
}

QString IdentifierText(int32_t value, bool standard20A)
{
    return IntToHex(value, IdentifierDigits(standard20A));
}

// ---- the Settings page ----

ListSizes ListSizesFor(const ModuleIdentity &module)
{
    ListSizes sizes;
    // A multi-model build takes the RS-232 list of the module's model. A single-model build takes
    // the list up to 115200 for every module.
    sizes.rs232Baud = module.multiModel ? int(Rs232BaudListForModel(module.model).size())
                                        : int(Rs232BaudsUpTo115200().size());
    // The CAN list depends only on whether the module has user-defined timing.
    sizes.canBaud = int(CanBaudItems(module.userDefinedTiming).size());
    return sizes;
}

int ListSelection(int code, int size)
{
    // In a list of 12, code 11 stays 11 while code 12 gives -1. Any negative code also gives -1.
    return code >= 0 && code < size ? code : -1;
}

// ---- the user-defined timing fields ----

QString CalculatedRateText(const SettingsPage &page, const QLocale &locale)
{
    // The clock mode goes through FieldHexValue, but the registers go through HexTextToInt. A
    // register text that does not convert therefore throws ConversionError out of this function.
    const int clockMode = FieldHexValue(page.clockModeText);
    const int bt1 = HexTextToInt(page.bt1Text);
    const int bt2 = HexTextToInt(page.bt2Text);
    const int bt3 = HexTextToInt(page.bt3Text);
    return FormatBitRate(CalculateBitRate(clockMode, bt1, bt2, bt3), locale);
}

void ResetTimingFields(SettingsPage &page)
{
    // The reset texts come from a default-constructed page, so they always match SettingsPage's
    // initialisers.
    const SettingsPage blank;
    page.clockModeText = blank.clockModeText;
    page.bt1Text = blank.bt1Text;
    page.bt2Text = blank.bt2Text;
    page.bt3Text = blank.bt3Text;
    page.rateText = blank.rateText;
    page.timingEnabled = false;
}

// ---- option rules ----

void ApplyStandardRule(SettingsPage &page)
{
    const bool standard20A = IsStandard20A(page.standard);
    const int32_t max = IdentifierMaxValue(standard20A);
    // The three identifier fields are walked as text/value pointer pairs, so each is clamped and
    // formatted the same way. For example, a 2.0A page with acceptance code 0x1234 gets the value
    // 0x7FF and a three-digit text.
    for (auto [text, value] : {std::pair{&page.acceptanceCodeText, &page.acceptanceCode},
                               std::pair{&page.acceptanceMaskText, &page.acceptanceMask},
                               std::pair{&page.txCanIdText, &page.txCanId}}) {
        if (*value > max)
            *value = max;
        // A negative value is above every maximum as a field compares it:
        // the field keeps its text then.
        if (*value >= 0)
            *text = IdentifierText(*value, standard20A);
    }
}

void ApplyPairRule(SettingsPage &page)
{
    if (!page.pair)
        return;
    // Code 0 is the first entry of both lists. With pair connection on, both selections are forced
    // to it whatever they held before.
    page.checksum = 0;
    page.errorResponse = 0;
}

void ApplyFixedTxCanIdRule(SettingsPage &page)
{
    // With the box off, only the text is padded again from the value the field holds. The value
    // itself is not clamped here.
    if (!page.fixedTxCanId)
        page.txCanIdText = IdentifierText(page.txCanId, IsStandard20A(page.standard));
}

void ApplyEndOfCommandRule(SettingsPage &page, int code)
{
    // A code outside 0 to 4 leaves the page untouched, endOfCommand included.
    if (code < 0 || code >= kEndOfCommandCodes)
        return;
    page.endOfCommand = code;
    if (code == kEndOfCommandNone) {
        // The module needs the fixed Tx CAN ID then and cannot answer with it.
        page.fixedTxCanId = true;
        page.responseWithCanId = false;
    }
}

bool ApplyPairOffRule(SettingsPage &page)
{
    if (page.pair)
        return false;
    // The Tx CAN ID is cleared, and then the end-of-command rule runs with None. As a result
    // fixedTxCanId becomes true and responseWithCanId becomes false, just as when None is chosen.
    page.txCanId = 0;
    page.txCanIdText = QStringLiteral("0");
    ApplyEndOfCommandRule(page, kEndOfCommandNone);
    return true;
}

bool ApplyTxCanIdNotZeroRule(SettingsPage &page)
{
    // A nonzero ID, a negative one included, is left as it is.
    if (page.txCanId != 0)
        return false;
    page.txCanId = 1;
    page.txCanIdText = IdentifierText(1, IsStandard20A(page.standard));
    return true;
}

} // namespace protocol
