/*
 * Maps the settings page to key/value pairs and applies requested values the way the page's own
 * controls would change them. PageNamedValues renders the page through the key table's names.
 * ChangedValues drops requests equal to what is shown, so no control rule runs for them.
 * ApplyNamedChanges runs its steps in a fixed order, each seeing the state the previous one left:
 * pair connection decides whether checksum and error response are taken, the standard decides the
 * identifier width, and the CAN rate decides whether the timing fields open. OverriddenChanges
 * then re-renders the page to report requests the rules undid.
 */
#include "SettingsEdit.h"

#include "ConversionError.h"
#include "HexText.h"
#include "Settings.h"

namespace protocol {

namespace {

// The lookup is dereferenced unchecked, so every name passed must be one of the key table's names.
const SettingKey &Key(const char *name)
{
    return *FindSettingKey(QString::fromLatin1(name));
}

QString ListName(const char *key, int code)
{
    return NameOfCode(Key(key), code);
}

// 0 and 1 name false and true; any other code, such as -1 for no selection, gives the empty value.
QString BoolListName(int code)
{
    return code < 0 || code > 1 ? QString() : BoolName(code == 1);
}

const QString *Find(const NamedValues &values, const char *key)
{
    for (const auto &[name, value] : values)
        if (name == QLatin1String(key))
            return &value;
    return nullptr;
}

// Always returns false, so a check can return its result directly.
bool NotAllowed(QString &error, const char *key, const QString &value, const QString &allowed)
{
    error = QStringLiteral("%1: \"%2\" is not allowed here; it takes %3").arg(QLatin1String(key), value, allowed);
    return false;
}

// A list selection by name, checked against the list's size on this module.
bool SetListByName(int &selection, const NamedValues &changes, const char *key, int listSize, QString &error)
{
    const QString *value = Find(changes, key);
    if (!value)
        return true;
    const int code = CodeOfName(Key(key), *value);
    // listSize can be smaller than the key's name count when this module's list is shorter, so a
    // name valid elsewhere is refused, and the allowed names shown are cut to the first listSize.
    if (code < 0 || code >= listSize)
        return NotAllowed(error, key, *value, Key(key).names.mid(0, listSize).join(", "));
    selection = code;
    return true;
}

void SetBoolList(int &selection, const NamedValues &changes, const char *key)
{
    if (const QString *value = Find(changes, key))
        selection = *value == QLatin1String("true") ? 1 : 0;
}

bool SetBool(bool &flag, const NamedValues &changes, const char *key)
{
    const QString *value = Find(changes, key);
    if (value)
        flag = *value == QLatin1String("true");
    // Reports whether the key was present, so the caller runs the control's rule only when a
    // change was asked for.
    return value != nullptr;
}

// An identifier field typed in: at most the standard's digits and its maximum.
bool SetIdentifier(QString &text, int32_t &fieldValue, const NamedValues &changes, const char *key,
                   bool standard20A, QString &error)
{
    const QString *value = Find(changes, key);
    if (!value)
        return true;
    const int digits = IdentifierDigits(standard20A);
    const int32_t max = IdentifierMaxValue(standard20A);
    const QString allowed = QStringLiteral("1 to %1 hexadecimal digits, %2 at most (%3)")
                                .arg(digits)
                                .arg(IdentifierText(max, standard20A), CanStandardItems()[standard20A ? 0 : 1]);
    // The digit count is checked on the text before conversion, and the range on the value after
    // it; text and value are stored together, and only when both checks pass.
    if (value->size() > digits)
        return NotAllowed(error, key, *value, allowed);
    const int32_t number = HexTextToInt(*value); // the text is hex digits already
    if (number < 0 || number > max)
        return NotAllowed(error, key, *value, allowed);
    text = *value;
    fieldValue = number;
    return true;
}

void SetText(QString &text, const NamedValues &changes, const char *key)
{
    if (const QString *value = Find(changes, key))
        text = *value;
}

bool RejectAbsentPart(const NamedValues &changes, const QStringList &keys, const QString &why, QString &error)
{
    for (const QString &key : keys) {
        // The first listed key that is present decides the error; later ones are not reported.
        if (Find(changes, key.toLatin1().constData())) {
            error = QStringLiteral("%1: %2").arg(key, why);
            return false;
        }
    }
    return true;
}

const QStringList kPairKeys = {"can.tx_can_id", "can.pair_connection", "can.fixed_tx_id",
                               "can.response_with_id", "can.end_of_command"};
const QStringList kTimingKeys = {"timing.clock_mode", "timing.bt1", "timing.bt2", "timing.bt3"};

} // namespace

NamedValues PageNamedValues(const SettingsPage &page, const ModuleIdentity &module)
{
    NamedValues values = {
        {"rs232.baud", ListName("rs232.baud", page.rs232Baud)},
        {"rs232.data_bits", ListName("rs232.data_bits", page.dataBit)},
        {"rs232.stop_bits", ListName("rs232.stop_bits", page.stopBit)},
        {"rs232.parity", ListName("rs232.parity", page.parity)},
        {"rs232.checksum", BoolListName(page.checksum)},
        {"rs232.error_response", BoolListName(page.errorResponse)},
        {"can.standard", ListName("can.standard", page.standard)},
        {"can.baud", ListName("can.baud", page.canBaud)},
        {"can.acceptance_code", page.acceptanceCodeText},
        {"can.acceptance_mask", page.acceptanceMaskText},
    };
    // Pair and timing keys appear only for modules that have those parts, so a request for them
    // finds nothing shown and counts as a change.
    if (UsesLongCanForm(module)) {
        values.append({"can.tx_can_id", page.txCanIdText});
        values.append({"can.pair_connection", BoolName(page.pair)});
        values.append({"can.fixed_tx_id", BoolName(page.fixedTxCanId)});
        values.append({"can.response_with_id", BoolName(page.responseWithCanId)});
        values.append({"can.end_of_command", ListName("can.end_of_command", page.endOfCommand)});
    }
    if (UsesTimingGroup(module)) {
        values.append({"timing.clock_mode", page.clockModeText});
        values.append({"timing.bt1", page.bt1Text});
        values.append({"timing.bt2", page.bt2Text});
        values.append({"timing.bt3", page.bt3Text});
        // The rate is listed although its key is read-only, so a read shows the calculated rate.
        values.append({"timing.rate_kbps", page.rateText});
    }
    return values;
}

NamedValues ChangedValues(const NamedValues &requested, const NamedValues &shown)
{
    NamedValues changed;
    for (const auto &[key, value] : requested) {
        const QString *now = Find(shown, key.toLatin1().constData());
        // The comparison ignores case, so "NONE" against a shown "none" is no change. A key the
        // page does not show counts as changed and so reaches RejectAbsentParts.
        if (!now || now->compare(value, Qt::CaseInsensitive) != 0)
            changed.append({key, value});
    }
    return changed;
}

void ChooseCanBaud(SettingsPage &page, const ModuleIdentity &module, int canBaudIndex)
{
    page.canBaud = canBaudIndex;
    // Without the timing group the index is the only effect; with it, index 10 opens the timing
    // fields and any preset resets them.
    if (!UsesTimingGroup(module))
        return;
    if (canBaudIndex == kCanBaudUserDefined)
        page.timingEnabled = true;
    else
        ResetTimingFields(page);
}

namespace {

bool RejectAbsentParts(const ModuleIdentity &module, const NamedValues &changes, QString &error)
{
    // Pair keys are checked before timing keys, so a request for both on an older module reports a
    // pair key.
    if (!UsesLongCanForm(module)
        && !RejectAbsentPart(changes, kPairKeys, QStringLiteral("this module has no pair connection "
                                                                "(firmware older than 2)"),
                             error))
        return false;
    return UsesTimingGroup(module)
           || RejectAbsentPart(changes, kTimingKeys, QStringLiteral("this module has no user-defined bit "
                                                                    "timing (firmware older than 3.00)"),
                               error);
}

// The RS-232 lists; pair connection takes checksum and error response over
// (both "No" and unavailable), so it comes first.
bool ApplyRs232Changes(SettingsPage &page, const ListSizes &sizes, const NamedValues &changes, QString &error)
{
    // The chain stops at the first refused list; lists set before it keep their new values.
    if (!SetListByName(page.rs232Baud, changes, "rs232.baud", sizes.rs232Baud, error)
        || !SetListByName(page.dataBit, changes, "rs232.data_bits", DataBitItems().size(), error)
        || !SetListByName(page.stopBit, changes, "rs232.stop_bits", StopBitItems().size(), error)
        || !SetListByName(page.parity, changes, "rs232.parity", ParityItems().size(), error))
        return false;
    if (SetBool(page.pair, changes, "can.pair_connection"))
        ApplyPairRule(page);
    // With pair connection on, checksum and error response keep what the pair rule set, whatever
    // was asked.
    if (!page.pair) {
        SetBoolList(page.checksum, changes, "rs232.checksum");
        SetBoolList(page.errorResponse, changes, "rs232.error_response");
    }
    return true;
}

// The CAN standard (its rule re-pads the identifier fields), the CAN rate
// and the acceptance fields.
bool ApplyCanChanges(SettingsPage &page, const ModuleIdentity &module, const ListSizes &sizes,
                     const NamedValues &changes, QString &error)
{
    // The standard is applied first, and its rule runs only when it is asked for, because the
    // acceptance fields below are checked against the standard now in force.
    if (Find(changes, "can.standard")) {
        if (!SetListByName(page.standard, changes, "can.standard", CanStandardItems().size(), error))
            return false;
        ApplyStandardRule(page);
    }
    // A copy, so ChooseCanBaud receives the new index and runs its timing rule; when can.baud is
    // absent, the copy stays as it was and the rule is skipped.
    int canBaud = page.canBaud;
    if (!SetListByName(canBaud, changes, "can.baud", sizes.canBaud, error))
        return false;
    if (Find(changes, "can.baud"))
        ChooseCanBaud(page, module, canBaud);
    const bool standard20A = IsStandard20A(page.standard);
    return SetIdentifier(page.acceptanceCodeText, page.acceptanceCode, changes, "can.acceptance_code", standard20A, error)
           && SetIdentifier(page.acceptanceMaskText, page.acceptanceMask, changes, "can.acceptance_mask", standard20A, error);
}

// The pair options are enabled only with pair connection on; with end of
// command "None" the fixed Tx CAN ID box is hidden (and checked) and the
// response with CAN ID unavailable; the Tx CAN ID field only with the fixed
// Tx CAN ID on.
bool ApplyPairChanges(SettingsPage &page, const NamedValues &changes, QString &error)
{
    if (!page.pair)
        return true;
    // The end-of-command rule runs before the pair options because "None" makes them unavailable.
    if (const QString *end = Find(changes, "can.end_of_command"))
        ApplyEndOfCommandRule(page, CodeOfName(Key("can.end_of_command"), *end));
    if (page.endOfCommand != kEndOfCommandNone) {
        if (SetBool(page.fixedTxCanId, changes, "can.fixed_tx_id"))
            ApplyFixedTxCanIdRule(page);
        SetBool(page.responseWithCanId, changes, "can.response_with_id");
    }
    // The Tx CAN ID is taken only while the fixed Tx CAN ID is on, whether a request or a rule
    // just turned it on.
    return !page.fixedTxCanId
           || SetIdentifier(page.txCanIdText, page.txCanId, changes, "can.tx_can_id", IsStandard20A(page.standard), error);
}

// The timing fields, open with the user-defined rate only; the rate is then
// calculated from them.
bool ApplyTimingChanges(SettingsPage &page, const ModuleIdentity &module, const NamedValues &changes, QString &error)
{
    // This runs after the CAN step, so a rate switched to user-defined in the same request already
    // opens the fields.
    if (!UsesTimingGroup(module) || page.canBaud != kCanBaudUserDefined)
        return true;
    // The texts are stored unchecked; CalculatedRateText converts them and throws ConversionError
    // on a bad one, which becomes the error.
    SetText(page.clockModeText, changes, "timing.clock_mode");
    SetText(page.bt1Text, changes, "timing.bt1");
    SetText(page.bt2Text, changes, "timing.bt2");
    SetText(page.bt3Text, changes, "timing.bt3");
    try {
        page.rateText = CalculatedRateText(page, QLocale::c());
    } catch (const ConversionError &e) {
        error = QStringLiteral("timing: ") + e.Message();
        return false;
    }
    return true;
}

} // namespace

bool ApplyNamedChanges(SettingsPage &page, const ModuleIdentity &module, const NamedValues &changes,
                       QString &error)
{
    // A change to a control the page does not offer at that point is not
    // made; OverriddenChanges reports it.
    const ListSizes sizes = ListSizesFor(module);
    // The && chain stops at the first failing step and fixes the order the controls' rules depend
    // on.
    return RejectAbsentParts(module, changes, error) && ApplyRs232Changes(page, sizes, changes, error)
           && ApplyCanChanges(page, module, sizes, changes, error) && ApplyPairChanges(page, changes, error)
           && ApplyTimingChanges(page, module, changes, error);
}

QStringList OverriddenChanges(const NamedValues &changes, const SettingsPage &page, const ModuleIdentity &module)
{
    const NamedValues shown = PageNamedValues(page, module);
    QStringList overridden;
    for (const auto &[key, asked] : changes) {
        const QString *written = Find(shown, key.toLatin1().constData());
        // Keys the page does not show, and values shown as asked apart from case, are not
        // overridden.
        if (!written || written->compare(asked, Qt::CaseInsensitive) == 0)
            continue;
        // A shorter identifier text for the same value is no change.
        const SettingKey *k = FindSettingKey(key);
        // Hex keys compare by value: asked "00000123" and written "123" are the same identifier.
        if (k && k->kind == KeyKind::Hex && !written->isEmpty()
            && HexTextToInt(*written) == HexTextToInt(asked))
            continue;
        overridden << QStringLiteral("%1: asked %2, written %3").arg(key, asked, *written);
    }
    return overridden;
}

} // namespace protocol
