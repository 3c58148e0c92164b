// Replies that a well-behaved module never sends: empty, short, "?" head,
// garbage, over-long, bytes 0x80-0xFF and NUL, and replies that never come.
// A small scripted module on its own pseudo-terminal (COM2) answers each
// received line as the test says; the window must give its documented result
// or a clear message, and never send a malformed command.
#include "ComboIndex.h"
#include "FdIo.h"
#include "FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers each line received (without its CR) with what `script` returns;
// nothing for std::nullopt.
class ScriptedModule {
public:
    using Script = std::function<std::optional<QByteArray>(const QByteArray &line)>;

    // Opens a pseudo-terminal pair, puts the window's end into raw mode, publishes that end's
    // device path in VELTARO_COM2 and starts the reader thread. If openpty fails, the failure is
    // recorded and no thread starts, so both descriptors stay -1 and the destructor skips the join
    // and the closes.
    explicit ScriptedModule(Script script) : FScript(std::move(script))
    {
        if (::openpty(&FMaster, &FSlave, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        // Raw mode turns off echo and input translation. Replies then reach the window byte for
        // byte, and the window's own lines are not echoed back into the reader as if the module
        // had received them twice.
        termios tio{};
        if (::tcgetattr(FSlave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(FSlave, TCSANOW, &tio);
        }
        FPath = QString::fromLocal8Bit(::ttyname(FSlave));
        // The last argument overwrites any earlier value; the destructor removes the variable
        // again.
        setenv("VELTARO_COM2", FPath.toLocal8Bit().constData(), 1);
        // The thread starts last, after the script and the master descriptor it reads are both
        // set.
        FThread = std::thread([this] { Run(); });
    }

    // The stop flag and the join come before the closes, so Run never polls or reads a descriptor
    // that is already closed. Run's 10 ms poll limits how long the join can wait.
    ~ScriptedModule()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        unsetenv("VELTARO_COM2");
        if (FMaster >= 0)
            ::close(FMaster);
        if (FSlave >= 0)
            ::close(FSlave);
    }

    // Returns a copy taken under the mutex, because Run appends to the list from its own thread.
    QList<QByteArray> Lines() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FLines;
    }
    // Goes through Lines(), so each call copies the whole list; polling predicates call it
    // repeatedly.
    size_t Count() const { return size_t(Lines().size()); }

private:
    // A single read may carry part of a line or several lines, so bytes collect in `pending` and
    // each CR ends one line. For example, reads of "#A" and then "\r#PV\r" give the lines "#A" and
    // "#PV", in that order, and anything after the last CR waits for the next read.
    void Run()
    {
        QByteArray pending;
        while (!FStop) {
            pollfd p{FMaster, POLLIN, 0};
            // The short timeout lets the loop notice FStop at least every 10 ms even when nothing
            // arrives.
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n <= 0)
                continue;
            pending.append(buf, n);
            qsizetype cr;
            while ((cr = pending.indexOf('\r')) >= 0) {
                const QByteArray line = pending.left(cr);
                pending.remove(0, cr + 1);
                // The script runs before the line is recorded. A script that blocks also delays
                // the line's appearance in Lines() until it returns.
                const std::optional<QByteArray> reply = FScript(line);
                {
                    std::lock_guard<std::mutex> lock(FMutex);
                    // The CR is put back so that the recorded lines compare equal to what the
                    // window wrote.
                    FLines << line + '\r';
                }
                // A missing reply and an empty reply both send nothing. A failed write marks the
                // test failed, but the loop keeps serving later lines.
                if (reply && !reply->isEmpty() && !WriteAllFd(FMaster, *reply))
                    ADD_FAILURE() << "reply not written";
            }
        }
    }

    Script FScript;
    // The master end belongs to this object, and the slave end is the one whose path the window
    // opens; both are closed only in the destructor.
    int FMaster = -1, FSlave = -1;
    QString FPath;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    // Every line received so far, in order, guarded by FMutex.
    QList<QByteArray> FLines;
};

using Replies = std::map<QByteArray, std::optional<QByteArray>>;

// A version-3, pair-capable module in configuration mode; `changes` replace
// the reply to a line (std::nullopt: no reply at all).
ScriptedModule::Script ConfigScript(Replies changes = {})
{
    // Keys carry no CR because Run strips it before calling the script.
    Replies replies = {
        {"#A", "!S3.00\r"},
        {"#A64", "!S3.00\r"},
        {"#PV", "!V3.00\r"},
        {"#PC", "!CVeskora\r"},
        {"#PM", "!MR-2416XX\r"},
        {"#P0", "!00B30000\r"},
        {"#P1", "!1040"
                "00000000"
                "00000000"
                "00000001"
                "000"
                "0"
                "\r"},
        {"#PU", "!U0000000\r"},
        {"#PMC0", "!MR-2416XX\r"},
    };
    // Entries in `changes` replace or add replies. A std::nullopt value makes a known line go
    // silent, because the lookup then finds and returns that empty optional.
    for (const auto &[line, reply] : changes)
        replies[line] = reply;
    // The map is captured by value, so the script stays valid after ConfigScript returns.
    return [replies](const QByteArray &line) -> std::optional<QByteArray> {
        const auto it = replies.find(line);
        if (it != replies.end())
            return it->second;
        // Only lines absent from the map reach this point. A line starting with "$P0", "$PU" or
        // "$P1" is acknowledged with "!" plus the name without its "$", so "$P0…" gets "!P0\r".
        for (const char *write : {"$P0", "$PU", "$P1"})
            if (line.startsWith(write))
                return QByteArray("!") + QByteArray(write).mid(1) + '\r';
        // Any other line gets no answer, and the window is left waiting until its own timeout runs
        // out.
        return std::nullopt;
    };
}

// Answers the connect dialog with port 2 and the given timeout text. Tests that leave lines
// unanswered pass the smaller "80"; those that disconnect in the middle of a wait pass "3000", so
// no wait runs out first.
DialogAnswer OnCom2(const char *timeout = "150")
{
    DialogAnswer a;
    a.port = 2;
    a.timeout = timeout;
    return a;
}

void OnLines(const ScriptedModule &m, size_t count, std::function<void()> action)
{
    // The module is captured by reference, so it must outlive the wait.
    OnceReached([&m, count] { return m.Count() >= count; }, std::move(action));
}

// Every write command the module got is well formed: its own name, upper-case
// hexadecimal data of the group's length, the right checksum, one CR.
void ExpectWellFormedWrites(const QList<QByteArray> &lines)
{
    // There are four alternatives, one per command name, each followed by fixed digits and exactly
    // the number of data characters the pattern gives. Group 2 is the two hexadecimal checksum
    // digits. For "$P0090000000" the bytes sum to 36+80+48+48+57+7·48 = 605, and 605 & 0xFF =
    // 0x5D, so the line must end in "5D\r".
    static const QRegularExpression form(
        "^(\\$P009[0-9A-F]{7}|\\$PU09[0-9A-F]{7}|\\$P115[0-9A-F]{19}|\\$P121[0-9A-F]{27}[01]{3}[0-4])"
        "([0-9A-F]{2})\r$");
    for (const QByteArray &l : lines) {
        // Reads such as "#P0" are skipped, so the connect's traffic can stay in the list being
        // checked.
        if (!l.startsWith('$'))
            continue;
        const auto m = form.match(QString::fromLatin1(l));
        // ASSERT_TRUE leaves only this helper, so a line that does not match skips its checksum
        // check and the lines after it.
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        unsigned sum = 0;
        // The sum covers group 1 as a whole: the "$", the name, the fixed digits and the data.
        for (char c : m.captured(1).toLatin1())
            sum += static_cast<unsigned char>(c);
        EXPECT_EQ(m.captured(2).toUInt(nullptr, 16), sum & 0xFF) << l.toStdString();
    }
}

} // namespace

TEST(ConfigHostile, WakeUpRepliesThatAreNotAModeReply)
{
    // wakeUp is the reply to "#A" and checksummed is the reply to "#A64"; `none` means silence.
    // linesSent tells whether the window gave up after "#A" or went on to send "#A64".
    struct Row {
        std::optional<QByteArray> wakeUp, checksummed;
        QString message;
        bool portOpen;
        int linesSent;
    };
    const std::optional<QByteArray> none;
    for (const Row &r : {
             Row{QByteArray("xx\r"), none, "Timeout!!! COM2 Connect Failed!", false, 1},
             Row{QByteArray("\r"), none, "Timeout!!! COM2 Connect Failed!", false, 1},
             Row{QByteArray("\x80\xff\x00\r", 4), none, "Timeout!!! COM2 Connect Failed!", false, 1},
             Row{QByteArray("!S3.00 CAN:12\r"), none, "Please remove the CAN connector when connecting!!!", true, 1},
             Row{QByteArray("?\r"), QByteArray("?\r"), "COM2 Connect Failed!", false, 2},
             Row{none, QByteArray("!S3.00\r"), "COM2 Connect Failed!", false, 2},
             Row{none, QByteArray("t12380011223344\r"), "Remove the CAN Connector When Connecting!!!", true, 2},
         }) {
        // Each row gets its own fixture and module, so no port state or recorded lines carry over
        // between rows.
        FormFixture f;
        ScriptedModule m(ConfigScript({{"#A", r.wakeUp}, {"#A64", r.checksummed}}));
        f.Connect(OnCom2());
        EXPECT_EQ(f.Msgs.Texts(), QStringList{r.message});
        EXPECT_EQ(f.Form->ComPort.Opened(), r.portOpen) << r.message.toStdString();
        EXPECT_EQ(m.Lines().size(), r.linesSent) << r.message.toStdString();
        EXPECT_FALSE(f.Form->FConnected);
        EXPECT_FALSE(f.Form->FChecksumOn);
    }
}

TEST(ConfigHostile, AfterTheConnectorMessageTheNextConnectWorks)
{
    FormFixture f;
    int wakeUps = 0;
    // Only the first "#A" gets the connector reply, because wakeUps counts calls on the module
    // thread. Every later line, including the second connect's "#A", falls through to the normal
    // script.
    ScriptedModule m([&wakeUps, normal = ConfigScript()](const QByteArray &line) -> std::optional<QByteArray> {
        if (line == "#A" && wakeUps++ == 0)
            return QByteArray("T1234567880011223344\r");
        return normal(line);
    });
    f.Connect(OnCom2());
    ASSERT_EQ(f.Msgs.Texts(), QStringList{"Please remove the CAN connector when connecting!!!"});
    // Cleared so that the second connect's check sees only the messages that connect produced.
    f.Msgs.Clear();
    f.Connect(OnCom2());
    EXPECT_TRUE(f.Msgs.Texts().isEmpty()) << f.Msgs.Texts().join('|').toStdString();
    EXPECT_EQ(f.Form->FModuleMode, mmConfiguration);
}

TEST(ConfigHostile, ModeLetterWinsOverAQuestionMarkHead)
{
    FormFixture f;
    ScriptedModule m(ConfigScript({{"#A", QByteArray("?S2.10\r")}}));
    f.Connect(OnCom2());
    EXPECT_EQ(f.Form->FModuleMode, mmConfiguration);
    // value(1) gives an empty array when fewer than two lines arrived, so a short exchange fails
    // the comparison instead of reading out of range. Here "#PV" follows directly, with no "#A64"
    // in between, unlike the lone "?" row of the first test.
    EXPECT_EQ(m.Lines().value(1), "#PV\r");
}

TEST(ConfigHostile, IdentificationWithoutRepliesOrWithOddBytes)
{
    { // no identification replies: the wake-up version and earlier names stay
        FormFixture f;
        ScriptedModule m(ConfigScript({{"#A", QByteArray("!S2.10\r")}, {"#PV", std::nullopt}, {"#PC", std::nullopt}, {"#PM", std::nullopt}}));
        // The shorter timeout keeps the three silent identification reads quick.
        f.Connect(OnCom2("80"));
        // "#PV" went unanswered, so the version shown is the one from the wake-up reply.
        EXPECT_EQ(f.Form->StatusPanels[2]->text(), "Ver: 2.10");
        EXPECT_EQ(f.Form->CompanyName, "Veskora");
        EXPECT_EQ(f.Form->FModuleName, "R-2416");
        EXPECT_EQ(f.Form->FModuleMode, mmConfiguration);
    }
    { // control and high bytes in the names are taken as they come
        FormFixture f;
        // The literals are split after "\xff" and "\x80" because C, D, E, F and B are hexadecimal
        // digits that an escape would otherwise swallow. The explicit lengths of 12 and 10 keep
        // the NUL bytes.
        ScriptedModule m(ConfigScript({{"#PC", QByteArray("!CA\x00\xff"
                                                          "B\x80"
                                                          "CDEF\r",
                                                          12)},
                                       {"#PM", QByteArray("!M\xe9\x00-2416\r", 10)}}));
        f.Connect(OnCom2());
        // Seven of the nine characters after "!C" are expected, so the last two letters are
        // dropped. fromLatin1 maps each byte, NUL and high bytes included, to the same code point.
        EXPECT_EQ(f.Form->CompanyName, QString::fromLatin1(QByteArray("A\x00\xff"
                                                                      "B\x80"
                                                                      "CD",
                                                                      7)));
        EXPECT_EQ(f.Form->FModuleName, "N-2416");
        EXPECT_EQ(f.Form->FModuleMode, mmConfiguration);
    }
}

TEST(ConfigHostile, MalformedSettingsRepliesNeverLeadToAMalformedCommand)
{
    // 300 digits are far more than any settings group the window writes back.
    const QByteArray longReply = "!0" + QByteArray(300, '7') + "\r";
    struct Row {
        QByteArray rs232, can;
    };
    // The rows cover replies that are too short, that have a "?" head, that hold non-hexadecimal
    // characters, that hold high bytes and NUL, that are over-long, and one normal CAN reply with
    // a stray letter.
    for (const Row &r : {
             Row{"!0\r", "!1\r"},
             Row{"?00B30000\r", "?1040000000000000000\r"},
             Row{"!0ZZ~~~~~\r", "!1Z~a"
                                "GGGGGGGG"
                                "zzzzzzzz"
                                "1234567X"
                                "xyz"
                                "q"
                                "\r"},
             Row{QByteArray("!0\x00\xff\x80\x81\x82\x83\x84\r", 10), QByteArray("!1\x00\xff\x80\x81\x82\r", 8)},
             Row{longReply, "!1" + QByteArray(300, 'F') + "\r"},
             Row{"!00B30000\r", "!104Z"
                                "00000000"
                                "00000000"
                                "00000001"
                                "000"
                                "0"
                                "\r"},
         }) {
        FormFixture f;
        ScriptedModule m(ConfigScript({{"#P0", r.rs232}, {"#P1", r.can}}));
        f.Connect(OnCom2());
        // The first 12 bytes of the RS-232 reply label the row, which keeps the output short for
        // the 300-digit case.
        const std::string row = r.rs232.left(12).toStdString();
        ASSERT_EQ(f.Form->FModuleMode, mmConfiguration) << row;
        EXPECT_TRUE(f.Msgs.Texts().isEmpty()) << row << f.Msgs.Texts().join('|').toStdString();
        // Whatever the read made of the reply, the baud choice is not left at "none selected".
        EXPECT_GE(f.Form->FBaudIndex, 0) << row;
        f.Msgs.Clear();
        f.Form->SettingButton->click();
        // Checked against all lines received so far, so the connect's reads are passed over by the
        // "$" filter and earlier writes are checked again.
        ExpectWellFormedWrites(m.Lines());
        // Each click must produce exactly one outcome message, whichever it is.
        ASSERT_EQ(f.Msgs.Texts().size(), 1) << row;
        EXPECT_TRUE(f.Msgs.Texts()[0] == "Setting OK!!!" || f.Msgs.Texts()[0] == "Setting Failed!!!")
            << row << f.Msgs.Texts()[0].toStdString();
        f.Msgs.Clear();
        f.Form->DefaultButton->click();
        ExpectWellFormedWrites(m.Lines());
        // The defaults put every group back in range, reserved digit included.
        EXPECT_EQ(f.Msgs.Texts(), QStringList{"Setting OK!!!"}) << row;
    }
}

TEST(ConfigHostile, EmptySettingsRepliesAreReported)
{
    struct Row {
        const char *silentOn;
        QString message;
    };
    // Each row silences one of the three settings reads, and the expected message names that read.
    for (const Row &r : {Row{"#P0", "Get Module COM Setting Error!"},
                         Row{"#P1", "Get Module CAN Setting Error!"},
                         Row{"#PU", "Get Module CAN Setting Error2!"}}) {
        FormFixture f;
        // This "#P1" reply replaces the script's default for every row.
        Replies replies = {{"#P1", QByteArray("!10A0"
                                              "00000000"
                                              "00000000"
                                              "00000001"
                                              "000"
                                              "0"
                                              "\r")}};
        // Assigned after the initializer, so the "#P1" row overrides the changed reply with
        // silence.
        replies[r.silentOn] = std::nullopt;
        ScriptedModule m(ConfigScript(replies));
        f.Connect(OnCom2("80"));
        EXPECT_EQ(f.Msgs.Texts(), QStringList{r.message});
        // A failed settings read reports an error but leaves the connection standing in
        // configuration mode.
        EXPECT_TRUE(f.Form->FConnected);
        EXPECT_EQ(f.Form->FModuleMode, mmConfiguration);
        EXPECT_EQ(f.Form->FBaudIndex, 11);
    }
}

TEST(ConfigHostile, TwoZeroALayoutTakesOnlyTheLowDigits)
{
    FormFixture f;
    ScriptedModule m(ConfigScript(
        {{"#P1", QByteArray("!1040"
                            "1A2B3C4D"
                            "00123000"
                            "12345000"
                            "000"
                            "0"
                            "\r")}}));
    f.Connect(OnCom2());
    // AcceptanceCodeText keeps the characters taken from the reply before the 2.0A limit is
    // applied to the visible edit.
    EXPECT_EQ(f.Form->AcceptanceCodeText, "A2B");
    // The 2.0A maximum then lowers a code above 7FF.
    EXPECT_EQ(f.Form->CanCodeEdit->text(), "7FF");
    EXPECT_EQ(f.Form->CanMaskEdit->text(), "012");
    EXPECT_EQ(f.Form->CANIDEdit->text(), "001");
}

TEST(ConfigHostile, PairReplyEndingEarlyCountsTheFlagsAsOn)
{
    FormFixture f;
    // The reply stops four digits into the third eight-digit group, before the three flag digits
    // and the end digit that the default reply carries.
    ScriptedModule m(ConfigScript({{"#P1", QByteArray("!1140"
                                                      "00000000"
                                                      "00000000"
                                                      "0000\r")}}));
    f.Connect(OnCom2());
    TMainForm &w = *f.Form;
    EXPECT_TRUE(w.ChkBox_Pair->isChecked());
    EXPECT_TRUE(w.ChkBox_TxCANID->isChecked());
    EXPECT_TRUE(w.ChkBox_RespWCANID->isChecked());
    EXPECT_EQ(w.EndOfCommandCode, 0);
}

TEST(ConfigHostile, TimingReplyDigitsOfEitherCase)
{
    // The same timing given in upper-case and in lower-case hexadecimal.
    for (const QByteArray &reply : {QByteArray("!U1A3070F\r"), QByteArray("!U1a3070f\r")}) {
        FormFixture f;
        ScriptedModule m(ConfigScript(
            {{"#P1", QByteArray("!10A0"
                                "00000000"
                                "00000000"
                                "00000001"
                                "000"
                                "0"
                                "\r")},
             {"#PU", reply}}));
        f.Connect(OnCom2());
        TMainForm &w = *f.Form;
        EXPECT_EQ(w.ClockModeEdit->text(), "1");
        // Register fields show two upper-case digits, whatever case the reply used.
        EXPECT_EQ(w.BT1Edit->text(), "A3");
        EXPECT_EQ(w.BT2Edit->text(), "07");
        EXPECT_EQ(w.BT3Edit->text(), "0F");
        // A rate other than "0" shows the calculation ran after the read.
        EXPECT_NE(w.BREdit1->text(), "0");
    }
}

// A timing reply that does not convert ends the read, and with it the
// connect procedure, through the top-level error report.
TEST(ConfigHostile, TimingReplyThatDoesNotConvertEndsTheConnect)
{
    struct Row {
        QByteArray reply;
        QString message;
    };
    // The rows cover a non-hexadecimal digit, a reply ending right after "1A" so the CR falls
    // inside a register, and a reply with no CR at all. Each message quotes "$" followed by the
    // characters that failed to convert.
    for (const Row &r : {Row{"!U1A3G70F\r", "'$G' is not a valid integer value."},
                         Row{"!U1A\r", "'$\r' is not a valid integer value."},
                         Row{"!U1A30", "'$' is not a valid integer value."}}) {
        FormFixture f;
        ScriptedModule m(ConfigScript(
            {{"#P0", QByteArray("!0093000\r")},
             {"#P1", QByteArray("!10A0"
                                "00000000"
                                "00000000"
                                "00000001"
                                "000"
                                "0"
                                "\r")},
             {"#PU", r.reply}}));
        // The dialog answer is queued first, because triggering the menu action opens the dialog
        // at once.
        f.AnswerNextDialog(OnCom2());
        f.Form->Connect1->trigger();
        EXPECT_EQ(f.Msgs.Texts(), QStringList{r.message}) << r.reply.toStdString();
        EXPECT_TRUE(f.Form->FConnected);
        EXPECT_EQ(f.Form->FModuleMode, mmConfiguration);
        // The RS-232 read comes before the timing read, so its result is already shown.
        EXPECT_EQ(SelectedIndex(f.Form->RS232BaudrateComboBox), 9);
        EXPECT_EQ(f.Form->FBaudIndex, 11); // the steps after the read did not run
        EXPECT_EQ(f.Form->BT1Edit->text(), "00");
    }
}

// Disconnecting while a reply is awaited stops the procedure there: nothing
// more is sent, no message, and the window stays disconnected.
TEST(ConfigHostile, DisconnectWhileAReplyIsAwaitedStopsTheProcedure)
{
    // The loop stalls each read of the connect procedure in turn, so the disconnect lands at a
    // different step each time.
    for (const char *stall : {"#PV", "#PM", "#P0", "#P1", "#PU"}) {
        FormFixture f;
        Replies replies = {{"#P1", QByteArray("!10A0"
                                              "00000000"
                                              "00000000"
                                              "00000001"
                                              "000"
                                              "0"
                                              "\r")}};
        replies[stall] = std::nullopt;
        ScriptedModule m(ConfigScript(replies));
        TMainForm &w = *f.Form;
        // Created on the heap and released with deleteLater, because the timer stops itself from
        // inside its own timeout signal, and deleting it there directly would destroy it while it
        // is still emitting.
        auto *poll = new QTimer;
        poll->setInterval(2);
        QObject::connect(poll, &QTimer::timeout, [poll, &m, &w, stall] {
            // Only the last line counts, so the disconnect happens while the window is waiting on
            // the reply to the stalled line.
            if (m.Lines().isEmpty() || m.Lines().last() != QByteArray(stall) + '\r')
                return;
            poll->stop();
            poll->deleteLater();
            w.DisconnectToolButtonClick();
        });
        poll->start();
        // The long timeout ensures the wait cannot run out before the timer disconnects.
        f.Connect(OnCom2("3000"));
        // The stalled line is still the last one, so nothing was sent after the disconnect.
        EXPECT_EQ(m.Lines().last(), QByteArray(stall) + '\r') << stall;
        EXPECT_TRUE(f.Msgs.Texts().isEmpty()) << stall << f.Msgs.Texts().join('|').toStdString();
        EXPECT_FALSE(w.FConnected) << stall;
        EXPECT_EQ(w.FModuleMode, mmNone) << stall;
        EXPECT_EQ(w.StatusPanels[0]->text(), "Not connected") << stall;
        EXPECT_FALSE(w.ComPort.Opened()) << stall;
    }
}

// A choice the user makes while the timing reply is awaited stays: the
// read's last step applies the standard rule to the standard then shown.
TEST(ConfigHostile, StandardChosenWhileTheTimingReplyIsAwaitedStays)
{
    FormFixture f;
    std::atomic<bool> asked{false};
    bool chosen = false;
    std::mutex mutex;
    // `chosen` is guarded by `mutex`, while `asked` is atomic because the module thread sets it
    // and the GUI timer reads it.
    std::condition_variable choiceMade;
    // The module answers "#PU" only once the window has taken the user's choice.
    ScriptedModule m([&, normal = ConfigScript(
                             {{"#P1", QByteArray("!11A0"
                                                 "00000ABC"
                                                 "00000000"
                                                 "00000001"
                                                 "000"
                                                 "0"
                                                 "\r")},
                              {"#PU", QByteArray("!U0060E2E\r")}})](const QByteArray &line) {
        // The module thread blocks here, inside the script, while the GUI thread makes the choice.
        if (line == "#PU") {
            asked = true;
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate also covers a notify that comes before the wait starts. The
            // five-second limit keeps the destructor's join from hanging if the choice never
            // comes.
            choiceMade.wait_for(lock, std::chrono::seconds(5), [&] { return chosen; });
        }
        // Only after this return is "#PU" recorded and its reply sent.
        return normal(line);
    });
    TMainForm &w = *f.Form;
    QTimer poll;
    poll.setInterval(2);
    // The choice is made from a GUI-thread timer, because Qt widgets may only be touched from the
    // thread that owns them.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!asked)
            return;
        poll.stop();
        Choose(w.CANSpecificationComboBox, 0);
        std::lock_guard<std::mutex> lock(mutex);
        chosen = true;
        choiceMade.notify_one();
    });
    poll.start();
    f.Connect(OnCom2());
    // Proves the module received "#PU", so the choice really was made during that read.
    ASSERT_TRUE(asked);
    EXPECT_TRUE(f.Msgs.Texts().isEmpty()) << f.Msgs.Texts().join('|').toStdString();
    EXPECT_EQ(SelectedIndex(w.CANSpecificationComboBox), 0);
    // The "#P1" reply's code 0xABC (2748) is above the 2.0A maximum 0x7FF (2047), so the standard
    // chosen during the read lowers it.
    EXPECT_EQ(w.CanCodeEdit->text(), "7FF");
    EXPECT_EQ(w.CanCodeEdit->MaxTypedLength(), 3);
    EXPECT_EQ(w.BT1Edit->text(), "06");
    // The timing reply's registers are applied under the chosen standard and give a rate of
    // 125.00.
    EXPECT_EQ(w.BREdit1->text(), "125" + QString(QLocale().decimalPoint()) + "00");
}

TEST(ConfigHostile, WriteStoppedByDisconnectShowsNoOutcome)
{
    FormFixture f;
    // The timing write gets no answer, so the Setting procedure stops to wait there.
    ScriptedModule m([normal = ConfigScript()](const QByteArray &line) -> std::optional<QByteArray> {
        if (line.startsWith("$PU"))
            return std::nullopt;
        return normal(line);
    });
    f.Connect(OnCom2("3000"));
    ASSERT_EQ(f.Form->FModuleMode, mmConfiguration);
    const size_t before = m.Count();
    // Armed before the click, so it fires when the second write arrives and the window is waiting
    // on the unanswered "$PU".
    OnLines(m, before + 2, [&] { f.Form->DisconnectToolButtonClick(); });
    f.Form->SettingButton->click();
    EXPECT_EQ(m.Count(), before + 2); // RS-232 and timing; the CAN group never goes out
    EXPECT_TRUE(f.Msgs.Texts().isEmpty()) << f.Msgs.Texts().join('|').toStdString();
    EXPECT_FALSE(f.Form->FConnected);
}

TEST(ConfigHostile, DiagnosticReplyIsCutAtFortyOneCharactersOrAtNul)
{
    struct Row {
        QByteArray reply, shown;
    };
    const QByteArray longReply = "!M" + QByteArray(60, 'x') + "\r";
    // The rows cover a 63-byte reply cut to 41 bytes ("!M" plus 39 letters), a reply cut at its
    // NUL, and a short reply with high bytes shown in full, CR included.
    for (const Row &r : {Row{longReply, longReply.left(41)},
                         Row{QByteArray("!MAB\x00"
                                        "CD\r",
                                        8),
                             "!MAB"},
                         Row{QByteArray("!M\xe9\xff\r"), QByteArray("!M\xe9\xff\r")}}) {
        FormFixture f;
        ScriptedModule m(ConfigScript({{"#PMC0", r.reply}}));
        f.Connect(OnCom2());
        f.Form->Button1->click();
        EXPECT_EQ(m.Lines().last(), "#PMC0\r");
        EXPECT_EQ(f.Form->Edit2->text(), QString::fromLatin1(r.shown));
    }
}
