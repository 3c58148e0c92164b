// The shared read (PageFromReplies) gives the page the window shows after
// reading the same module, so that a command-line read shows what the window
// shows; and the shared write plan sends what the window sends.
#include "FormFixture.h"
#include "ModelRules.h"
#include "Settings.h"

#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Builds one readable line of every page field for failure messages, in three formatted pieces
// joined together.
std::string Describe(const protocol::SettingsPage &p)
{
    return QStringLiteral("rs232 %1 %2 %3 %4 %5 %6, standard %7, can %8, reserved %9, ")
               .arg(p.rs232Baud).arg(p.dataBit).arg(p.stopBit).arg(p.parity).arg(p.checksum)
               .arg(p.errorResponse).arg(p.standard).arg(p.canBaud).arg(p.reserved)
               .toStdString()
           + QStringLiteral("ids %1=%2 %3=%4 %5=%6, pair %7 fixed %8 resp %9, ")
                 .arg(p.acceptanceCodeText).arg(p.acceptanceCode).arg(p.acceptanceMaskText)
                 .arg(p.acceptanceMask).arg(p.txCanIdText).arg(p.txCanId).arg(p.pair)
                 .arg(p.fixedTxCanId).arg(p.responseWithCanId)
                 .toStdString()
           + QStringLiteral("end %1, timing %2 %3 %4 %5 rate %6 %7")
                 .arg(p.endOfCommand).arg(p.clockModeText, p.bt1Text, p.bt2Text, p.bt3Text,
                                          p.rateText)
                 .arg(p.timingEnabled)
                 .toStdString();
}

// Simulated module profiles given by words ProfileByName takes; ProfileFor strips the "+921600"
// suffix before the lookup.
const char *const kProfiles[] = {
    "fw3",           "fw1",           "fw2,pair",           "R-2481,fw2,2.0B,pair",
    "fw3,2.0B",      "R-2416-GX,userbaud", "fw3,2.0B,userbaud,pair", "fw4,2.0A,pair",
    "fw3,pair+921600", "R-2481,fw3+921600",
};

// The profile for `words`; "+921600" asks for RS-232 code 0E, which only the
// R-2481's list holds (the others then show no selection).
sim::Profile ProfileFor(const char *words)
{
    QString text = QString::fromLatin1(words);
    const bool fastest = text.endsWith(QLatin1String("+921600"));
    sim::Profile p = sim::ProfileByName(text.remove(QLatin1String("+921600")));
    // The fastest rate is set by hand after the named profile is loaded, as code 14.
    if (fastest)
        p.settings.rs232Baud = 14;
    return p;
}

} // namespace

// For both editions and every profile, the page is taken from the controls before connecting.
// After connecting, the test asks the three queries itself and runs the shared PageFromReplies on
// that earlier page and the replies. The page the window then shows must equal the result.
TEST(PageModel, TheSharedReadGivesThePageTheWindowShows)
{
    for (const Edition *edition : {&MultiModelEdition(), &SingleModelEdition()}) {
        for (const char *words : kProfiles) {
            const std::string row = edition->Caption.toStdString() + " " + words;
            FormFixture f(*edition, ProfileFor(words));
            TMainForm &w = *f.Form;
            w.PageControl1->setCurrentIndex(0);
            protocol::SettingsPage before = w.PageFromControls();
            before.txCanIdText = w.TxCANIDText; // the Tx CAN ID as last read
            f.Connect();
            // An ASSERT ends the whole test, not just this row: without configuration mode there
            // is nothing to compare.
            ASSERT_EQ(w.FModuleMode, mmConfiguration) << row;
            // The same module asked again over the window's idle connection.
            const auto ask = [&w](const QByteArray &query) {
                w.ComPort.WriteString(query);
                return w.ComPort.ReadResponse();
            };
            const protocol::SettingsPage expected = protocol::PageFromReplies(
                before, w.CurrentModule(), ask(protocol::kQueryRs232), ask(protocol::kQueryCan),
                ask(protocol::kQueryTiming), QLocale());
            const protocol::SettingsPage shown = w.PageFromControls();
            EXPECT_EQ(shown, expected) << row << "\n shown    " << Describe(shown)
                                       << "\n expected " << Describe(expected);
        }
    }
}

// After connecting, the plan built from the controls is compared with what pressing the settings
// button sends. The simulator's received lines are cleared first, and the plan's non-empty
// commands are checksummed in the order rs232, timing, can. The plan's page also predicts the Tx
// CAN ID text the window shows afterwards.
TEST(PageModel, TheSharedWritePlanSendsWhatTheWindowSends)
{
    for (const char *words : kProfiles) {
        FormFixture f(MultiModelEdition(), ProfileFor(words));
        TMainForm &w = *f.Form;
        w.PageControl1->setCurrentIndex(0);
        f.Connect();
        ASSERT_EQ(w.FModuleMode, mmConfiguration) << words;
        const protocol::WritePlan plan =
            protocol::PlanWrite(w.PageFromControls(), w.CurrentModule(), w.AcceptanceCodeText,
                                w.AcceptanceMaskText, QLocale());
        f.Sim.ClearReceived();
        w.SettingButton->click();
        QList<QByteArray> planned;
        for (const QByteArray &command : {plan.rs232, plan.timing, plan.can})
            if (!command.isEmpty())
                planned << ChecksummedLine(command);
        EXPECT_EQ(Lines(f.Sim), planned) << words;
        EXPECT_EQ(w.PageFromControls().txCanIdText, plan.page.txCanIdText) << words;
    }
}
