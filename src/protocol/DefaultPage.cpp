/*
 * Builds the Defaults button's page: DefaultSettings picks the selections, and DefaultPage copies
 * the shown page and overwrites those fields, so every field it does not assign keeps its shown
 * value.
 */
#include "DefaultPage.h"

#include "HexText.h"

namespace protocol {

DefaultSelections DefaultSettings(bool multiModel, const QString &model)
{
    DefaultSelections d;
    // Only a multi-model module reporting the R-2481 gets the faster RS-232 baud index.
    if (multiModel && model == kModelR2481)
        d.rs232Baud = kBaudIndex921600;
    return d;
}

SettingsPage DefaultPage(const SettingsPage &shown, const ModuleIdentity &module)
{
    const DefaultSelections d = DefaultSettings(module.multiModel, module.model);
    SettingsPage page = shown;
    page.rs232Baud = d.rs232Baud;
    page.dataBit = d.dataBit;
    page.stopBit = d.stopBit;
    page.parity = d.parity;
    page.checksum = d.checksum;
    page.errorResponse = d.errorResponse;
    page.standard = d.standard;
    page.canBaud = d.canBaud;
    page.reserved = d.reserved;
    page.acceptanceCodeText = QString::fromLatin1(d.acceptanceCode);
    // The numeric values follow from the texts: "000" gives 0 for both code and mask.
    page.acceptanceCode = FieldHexValue(page.acceptanceCodeText);
    page.acceptanceMaskText = QString::fromLatin1(d.acceptanceMask);
    page.acceptanceMask = FieldHexValue(page.acceptanceMaskText);
    page.pair = d.pairConnection;
    ResetTimingFields(page);
    ApplyEndOfCommandRule(page, kEndOfCommandNone);
    return page;
}

} // namespace protocol
