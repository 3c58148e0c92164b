// Hostile settings replies through what veltaro-cli does with them: the page
// the read places them on, the page by name and back through its JSON, named
// changes, and the write planned from it. Whatever the replies, nothing
// crashes and every command planned has its group's exact layout: upper-case
// hex digits after the command name, of the group's length.
#include "ConversionError.h"
#include "ModelLimits.h"
#include "PageRead.h"
#include "SettingsEdit.h"
#include "SettingsKeys.h"
#include "SettingsPage.h"
#include "WritePlan.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QLocale>

#include <cstdint>
#include <cstdlib>

using namespace protocol;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void RequireCommand(const QByteArray &command, const char *name, qsizetype length)
{
    Require(command.startsWith(name) && command.size() == length);
    for (qsizetype i = 3; i < command.size(); ++i)
        Require((command[i] >= '0' && command[i] <= '9') || (command[i] >= 'A' && command[i] <= 'F'));
}

ModuleIdentity ModuleFrom(uint8_t choice)
{
    static const char *const models[] = {"R-2416", "R-2416B", "R-2416-GX", "R-2481"};
    static const char *const firmwares[] = {"1.05", "2.10", "3.00", "4.10"};
    ModuleIdentity module;
    module.model = QString::fromLatin1(models[choice & 3]);
    module.firmwareVersion = QString::fromLatin1(firmwares[(choice >> 2) & 3]);
    module.firmwareMajor = module.firmwareVersion[0].digitValue();
    return module;
}

void PlanAndCheck(const SettingsPage &page, const ModuleIdentity &module)
{
    WritePlan plan;
    try {
        plan = PlanWrite(page, module, page.acceptanceCodeText, page.acceptanceMaskText, QLocale::c());
    } catch (const ConversionError &) {
        return;
    }
    if (plan.refusal != WriteRefusal::None || plan.unbuildable != SettingsGroup::None)
        return;
    RequireCommand(plan.rs232, "$P0", 12);
    if (!plan.timing.isEmpty())
        RequireCommand(plan.timing, "$PU", 12);
    RequireCommand(plan.can, "$P1", UsesLongCanForm(module) ? 36 : 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const ModuleIdentity module = ModuleFrom(data[0]);
    const QList<QByteArray> replies = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split('\0');
    const auto reply = [&replies](int i) { return i < replies.size() ? replies[i] : QByteArray(); };
    SettingsPage page;
    try {
        page = PageFromReplies(SettingsPage{}, module, reply(0), reply(1), reply(2), QLocale::c());
    } catch (const ConversionError &) {
        return 0;
    }
    PlanAndCheck(page, module);

    // The page by name, as read prints it, taken back as write --from takes it.
    const NamedValues shown = PageNamedValues(page, module);
    const QByteArray json = QJsonDocument(NamedValuesJson(shown)).toJson();
    NamedValues requested;
    QString error;
    if (!ParseSettingsJson(json, requested, error))
        return 0; // a list without selection prints an empty value, which is refused
    const NamedValues changes = ChangedValues(requested, shown);
    SettingsPage edited = page;
    if (!ApplyNamedChanges(edited, module, changes, error))
        return 0;
    PlanAndCheck(edited, module);
    // A value taken back as it was read stays as it was. (A module's text
    // with blanks or control characters comes back trimmed: that is a change.)
    const NamedValues after = PageNamedValues(edited, module);
    for (const auto &[key, value] : requested)
        if (ChangedValues({{key, value}}, shown).isEmpty())
            Require(ChangedValues({{key, value}}, after).isEmpty());

    // The replies' bytes as changes given by hand.
    NamedValues typed;
    if (ParseAssignments(QString::fromLatin1(reply(3)).split(u' '), typed, error)
        && ApplyNamedChanges(edited, module, ChangedValues(typed, PageNamedValues(edited, module)), error))
        PlanAndCheck(edited, module);
    return 0;
}
