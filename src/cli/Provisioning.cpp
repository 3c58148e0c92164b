/*
 * Runs one provisioning unit: it opens a port, wakes and identifies the module, and compares its
 * settings with the job's recipe. It then either reports the result, or writes the differing
 * settings and reads them back, or stops with one failure and its reason. RunUnit wraps a
 * UnitSession, which carries the report through Flow. Every failure is thrown as a UnitStop by
 * Fail and caught in Run, so the first failure ends the unit and is the one recorded. Talk and
 * Open map the link's CliError statuses onto UnitFailure values. The finished report is made
 * printable and stamped with a UTC finish time and the elapsed seconds.
 */
#include "Provisioning.h"

#include "GroupWrite.h"
#include "ModuleLink.h"
#include "Settings.h"
#include "SettingsEdit.h"
#include "SettingsMessages.h"
#include "SettingsRead.h"
#include "WritePlan.h"

#include <QElapsedTimer>

#include <mutex>

namespace cli {

namespace {

// Ends a unit's flow with its one reason.
struct UnitStop {
    UnitFailure failure;
    QString reason;
};

QString JoinedOrNone(const QStringList &names)
{
    // An empty list gives "none" and {"A","B"} gives "A, B".
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

protocol::NamedValues ModuleChecks(const protocol::NamedValues &checks)
{
    // Keeps only the checks named "module." in their recipe order. Identify compares these right
    // after reading, so a wrong module stops the unit before anything else is judged.
    protocol::NamedValues identity;
    for (const auto &check : checks)
        if (check.first.startsWith(QLatin1String("module.")))
            identity.append(check);
    return identity;
}

// A module's texts may hold any byte: control characters are shown as
// \xHH, so that each unit stays one line and every report stays readable
// (XML takes no control characters at all).
QString Printable(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t code = c.unicode();
        // Control characters, DEL and U+FFFE/U+FFFF are shown as uppercase hex padded to at least
        // two digits. Tab gives "\x09", DEL gives "\x7F" and U+FFFE gives "\xFFFE".
        if (code < 0x20 || code == 0x7F || code == 0xFFFE || code == 0xFFFF)
            out += QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        else
            out += c;
    }
    return out;
}

void MakePrintable(UnitReport &report)
{
    // Only these four texts and both sides of each difference come from the module or recipe.
    // Port, adapter serial and group names are left as they are.
    for (QString *text : {&report.model, &report.firmware, &report.maker, &report.reason})
        *text = Printable(*text);
    for (protocol::KeyDifference &difference : report.differences) {
        difference.wanted = Printable(difference.wanted);
        difference.read = Printable(difference.read);
    }
}

QString DifferencesText(const QList<protocol::KeyDifference> &differences)
{
    QStringList parts;
    for (const protocol::KeyDifference &difference : differences)
        parts << protocol::DifferenceText(difference);
    return parts.join(QStringLiteral("; "));
}

class UnitSession {
public:
    // Copies the options so that the port can be set per unit without touching the shared job. The
    // job is held by reference, so it must outlive the session.
    UnitSession(const UnitJob &job, const QString &port) : FJob(job), FOptions(job.options)
    {
        FOptions.port = port;
    }

    UnitReport Run(UnitReport report)
    {
        // The incoming report already holds the port and adapter serial. Anything set before a
        // failure, such as identity or acknowledged groups, stays in the returned report.
        FReport = std::move(report);
        try {
            Flow();
        } catch (const UnitStop &stop) {
            FReport.result = UnitResult::Failed;
            FReport.failure = stop.failure;
            FReport.reason = stop.reason;
        }
        return FReport;
    }

private:
    void Flow()
    {
        ModuleLink link(FOptions);
        // Units talk at once: each --verbose line names its port.
        link.SetLogPrefix(FOptions.port);
        Open(link);
        // The stop flag is checked only before identification and before writing, so a signal
        // never cuts an exchange short.
        StopIfAsked(QStringLiteral("nothing sent"));
        const ModuleReading reading = Identify(link);
        const QList<protocol::KeyDifference> differences = Compare(reading);
        // A check-only job fails as Differs on any difference, whether in a setting or a check,
        // and otherwise passes.
        if (!FJob.write) {
            if (!differences.isEmpty())
                Fail(UnitFailure::Differs, QStringLiteral("settings differ: ") + DifferencesText(differences), differences);
            FReport.result = UnitResult::Passed;
            return;
        }
        // Without force, when only check keys differ, the unit counts as already configured. It
        // does so only if the read-only checks hold on the page as read; otherwise it fails as
        // Refused.
        if (!FJob.force && !AnySetting(differences)) {
            // What differs here is a read-only key: no write could mend it.
            RequireReadOnlyValues(reading, reading.page);
            FReport.result = UnitResult::AlreadyConfigured;
            return;
        }
        StopIfAsked(QStringLiteral("nothing written"));
        Write(link, reading, differences);
        ReadBack(link);
    }

    [[noreturn]] void Fail(UnitFailure failure, const QString &reason,
                           const QList<protocol::KeyDifference> &differences = {})
    {
        // Overwrites the report's differences every time, so a failure without differences leaves
        // them empty.
        FReport.differences = differences;
        throw UnitStop{failure, reason};
    }

    void StopIfAsked(const QString &what)
    {
        // A null stop flag means the unit can never be interrupted.
        if (FJob.stop && FJob.stop->load())
            Fail(UnitFailure::Interrupted, QStringLiteral("interrupted by a signal; %1").arg(what));
    }

    // Runs `step` on the link, turning the link's errors into the unit's reason.
    template <typename Step>
    auto Talk(Step step, const QString &lostWhen) -> decltype(step())
    {
        // A lost device becomes DeviceLost, with lostWhen appended to say how far the unit got.
        // Any other CliError becomes NoAnswer. Fail never returns, so no path leaves the catch
        // without a value.
        try {
            return step();
        } catch (const CliError &error) {
            if (error.Status() == kExitDeviceLost)
                Fail(UnitFailure::DeviceLost, error.Message() + u' ' + lostWhen);
            Fail(UnitFailure::NoAnswer, error.Message());
        }
    }

    // ModuleLink refuses anything but a serial line unwritten; it opened
    // nothing then, so no open failure is recorded.
    void Open(ModuleLink &link)
    {
        // The open's message looks up the device's group (getgrgid: one caller at a time).
        static std::mutex openMutex;
        // The lock covers the whole open, including the failure text built inside it.
        std::lock_guard lock(openMutex);
        try {
            link.Open();
        } catch (const CliError &) {
            // A Reason of None means the link refused the path before opening it, because it is no
            // serial line. Any other reason goes to FailOpen for a finer failure.
            const TOpenError error = link.Port().LastOpenError();
            if (error.Reason == TOpenFailure::None)
                Fail(UnitFailure::NotASerialPort, QStringLiteral("%1 is not a serial port").arg(link.DeviceName()));
            FailOpen(error);
        }
    }

    [[noreturn]] void FailOpen(const TOpenError &error)
    {
        const QString text = QStringLiteral("cannot open the port: ") + OpenFailureText(error);
        switch (error.Reason) {
        // Fail never returns, so these cases cannot fall through.
        case TOpenFailure::Absent: Fail(UnitFailure::NoDevice, text);
        case TOpenFailure::InUse: Fail(UnitFailure::InUse, text);
        default: Fail(UnitFailure::CannotOpen, text);
        }
    }

    // Wake-up, mode, identification and the expectations, then the settings
    // of the module so identified.
    ModuleReading Identify(ModuleLink &link)
    {
        const QString before = QStringLiteral("before anything was written");
        // Every link step here uses the same "before" text, because nothing is written until
        // Write.
        const WakeUpResult wake = Talk([&] { return link.WakeUp(); }, before);
        // Any mode but configuration stops the unit before the identification queries are sent.
        if (wake.mode != ModuleMode::Configuration)
            Fail(UnitFailure::WrongMode, QStringLiteral("the module is in %1 mode; %2 needs configuration mode "
                                                        "(which answers only at 115200 bit/s)")
                                             .arg(ModuleModeName(wake.mode), FJob.command));
        const Identity identity = Talk([&] { return link.Identify(wake); }, before);
        Remember(identity);
        // An empty text means the recipe's expectations for model, firmware and maker all hold.
        const QString unmet = protocol::UnmetExpectation(FJob.recipe.expect, identity.model, identity.firmware, identity.maker);
        if (!unmet.isEmpty())
            Fail(UnitFailure::ExpectationNotMet, unmet + QStringLiteral("; nothing written"));
        const ModuleReading reading = Talk([&] { return ReadModule(link, wake, identity); }, before);
        // A differing "module." check fails as ExpectationNotMet, not Refused, because it shows
        // that the connected module is the wrong one.
        const QList<protocol::KeyDifference> identityDiffers =
            ReadOnlyDifferences(ModuleChecks(FJob.recipe.checks), reading, reading.page);
        if (!identityDiffers.isEmpty())
            Fail(UnitFailure::ExpectationNotMet, DifferencesText(identityDiffers) + QStringLiteral("; nothing written"),
                 identityDiffers);
        return reading;
    }

    void Remember(const Identity &identity)
    {
        FReport.model = identity.model;
        FReport.firmware = identity.firmware;
        FReport.maker = identity.maker;
    }

    bool AnySetting(const QList<protocol::KeyDifference> &differences) const
    {
        // Only differences on recipe settings count; differences on checks alone never make a
        // write worthwhile.
        for (const protocol::KeyDifference &difference : differences)
            for (const auto &setting : FJob.recipe.settings)
                if (setting.first == difference.key)
                    return true;
        return false;
    }

    QList<protocol::KeyDifference> Compare(const ModuleReading &reading) const
    {
        // Settings and checks are compared together against the module's values on its page, so a
        // single list covers both.
        return protocol::DifferingKeys(FJob.recipe.settings + FJob.recipe.checks, ModuleValues(reading, reading.page));
    }

    // The recipe's settings that differ, made on the page as the write
    // command makes them, refused as it refuses them.
    protocol::WritePlan Plan(const ModuleReading &reading, const QList<protocol::KeyDifference> &differences)
    {
        // Keeps the recipe's order and only the settings that differ.
        protocol::NamedValues changes;
        for (const auto &setting : FJob.recipe.settings)
            for (const protocol::KeyDifference &difference : differences)
                if (difference.key == setting.first)
                    changes.append(setting);
        // Changes are made on a copy, so the reading stays as it was read for later checks.
        protocol::SettingsPage page = reading.page;
        QString error;
        if (!protocol::ApplyNamedChanges(page, reading.module, changes, error))
            Fail(UnitFailure::Refused, error + QStringLiteral("; nothing sent"));
        protocol::WritePlan plan;
        try {
            // CheckedPlan reports a refusal as a CliError, which becomes Refused before any line
            // is sent.
            plan = CheckedPlan(reading, page);
        } catch (const CliError &refusal) {
            Fail(UnitFailure::Refused, refusal.Message());
        }
        // A recipe value the rules would change could never read back as asked.
        const QStringList overridden = protocol::OverriddenChanges(changes, plan.page, reading.module);
        if (!overridden.isEmpty())
            Fail(UnitFailure::Refused, QStringLiteral("the settings rules would change %1; nothing sent")
                                           .arg(overridden.join(QStringLiteral("; "))));
        // The checks must still hold on the planned page, not just on the page as read.
        RequireReadOnlyValues(reading, plan.page);
        return plan;
    }

    // As the write command: the recipe's read-only values must hold on the
    // page that is written (or kept), else nothing is sent.
    void RequireReadOnlyValues(const ModuleReading &reading, const protocol::SettingsPage &page)
    {
        const QList<protocol::KeyDifference> readOnly = ReadOnlyDifferences(FJob.recipe.checks, reading, page);
        if (!readOnly.isEmpty())
            Fail(UnitFailure::Refused, ReadOnlyRefusalText(readOnly.first()), readOnly);
    }

    void Write(ModuleLink &link, const ModuleReading &reading, const QList<protocol::KeyDifference> &differences)
    {
        const protocol::WritePlan plan = Plan(reading, differences);
        const QList<GroupLine> lines = PlannedLines(plan);
        // A stop asks only that no unit write begins: one begun is finished
        // and read back, so that no unit is left half configured.
        const GroupWriteResult sent = WriteGroups(link, lines, [] { return 0; });
        QStringList notAcked;
        // The states run parallel to the lines by index. Acknowledged groups go into the report
        // and stay there even if the unit fails later.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString group = QString::fromLatin1(lines[i].group);
            if (sent.states[i] == GroupState::Acknowledged)
                FReport.groupsWritten << group;
            else if (sent.states[i] == GroupState::NotAcknowledged)
                notAcked << group;
        }
        // When the write is interrupted, a lost device is reported as DeviceLost and anything else
        // as NoAnswer. Either way the message lists the groups acknowledged before the
        // interruption.
        if (sent.Interrupted())
            Fail(sent.interruptionStatus == kExitDeviceLost ? UnitFailure::DeviceLost : UnitFailure::NoAnswer,
                 QStringLiteral("%1 while writing; groups acknowledged before: %2 (%3)")
                     .arg(sent.interruption, JoinedOrNone(FReport.groupsWritten), GroupOutcomeText(lines, sent)));
        if (!WriteSucceeded(plan, sent)) {
            // A failed write with no unacknowledged group is blamed on the acceptance mask.
            const QString what = notAcked.isEmpty() ? QStringLiteral("the acceptance mask is not a 32-bit value the module takes")
                                                    : QStringLiteral("not acknowledged: %1").arg(notAcked.join(", "));
            Fail(UnitFailure::NotAcknowledged, QStringLiteral("%1 (\"%2\"); acknowledged: %3")
                                                   .arg(what, protocol::WriteOutcomeText(false), JoinedOrNone(FReport.groupsWritten)));
        }
    }

    void ReadBack(ModuleLink &link)
    {
        // The lostWhen text names the acknowledged groups, so a lost device shows which groups may
        // already be changed.
        const ModuleReading after = Talk([&] { return ReadModule(link, FJob.command); },
                                         QStringLiteral("after the write (acknowledged: %1), before its read-back")
                                             .arg(JoinedOrNone(FReport.groupsWritten)));
        const QList<protocol::KeyDifference> differences = Compare(after);
        // The read-back is judged by the same comparison as before the write, so any difference
        // left fails as Differs.
        if (!differences.isEmpty())
            Fail(UnitFailure::Differs, QStringLiteral("read-back differs: ") + DifferencesText(differences), differences);
        FReport.result = UnitResult::Passed;
    }

    const UnitJob &FJob;
    GlobalOptions FOptions;
    UnitReport FReport;
};

} // namespace

QString UnitFailureName(UnitFailure failure)
{
    switch (failure) {
    // None has no name and gives an empty string, as does a value outside the enumerators.
    case UnitFailure::None: return {};
    case UnitFailure::NoDevice: return QStringLiteral("no-device");
    case UnitFailure::InUse: return QStringLiteral("in-use");
    case UnitFailure::CannotOpen: return QStringLiteral("cannot-open");
    case UnitFailure::NotASerialPort: return QStringLiteral("not-a-serial-port");
    case UnitFailure::NoAnswer: return QStringLiteral("no-answer");
    case UnitFailure::WrongMode: return QStringLiteral("wrong-mode");
    case UnitFailure::ExpectationNotMet: return QStringLiteral("expectation-not-met");
    case UnitFailure::Refused: return QStringLiteral("refused");
    case UnitFailure::NotAcknowledged: return QStringLiteral("not-acknowledged");
    case UnitFailure::Differs: return QStringLiteral("differs");
    case UnitFailure::DeviceLost: return QStringLiteral("device-lost");
    case UnitFailure::Interrupted: return QStringLiteral("interrupted");
    }
    return {};
}

QString UnitResultName(UnitResult result)
{
    switch (result) {
    case UnitResult::Passed: return QStringLiteral("passed");
    case UnitResult::AlreadyConfigured: return QStringLiteral("already-configured");
    case UnitResult::Failed: return QStringLiteral("failed");
    }
    return {};
}

UnitReport RunUnit(const UnitJob &job, const QString &port, const QString &adapterSerial)
{
    QElapsedTimer clock;
    clock.start();
    UnitReport report;
    report.port = port;
    report.adapterSerial = adapterSerial;
    try {
        // Run returns the report filled in, so it replaces the local one.
        report = UnitSession(job, port).Run(report);
    } catch (const CliError &error) {
        // A port text that names no port: checked before any unit starts, so
        // this is a last guard.
        report.result = UnitResult::Failed;
        report.failure = UnitFailure::NoDevice;
        report.reason = error.Message();
    }
    // Every report is made printable, failed or not, before it is stamped.
    MakePrintable(report);
    // In UTC: the local time zone is looked up by the reports, on one thread.
    report.finished = QDateTime::currentDateTimeUtc();
    // The elapsed time covers the session and the printable pass: 2,500,000,000 ns gives 2.5
    // seconds.
    report.seconds = double(clock.nsecsElapsed()) / 1e9;
    return report;
}

} // namespace cli
