/*
 * Builds a main window wired to a simulated module and drives it the way a user would. The
 * constructor starts the simulator and maps COM1 to its pseudo-terminal before it creates and
 * shows the form. The destructor disconnects, destroys the form and then removes the mapping.
 * Dialog answers and test steps run from timers that fire inside whatever event loop is running,
 * so they also run while the program is blocked in its own calls. The free helpers read what the
 * module received, schedule one-shot actions, mimic list choices and build checksummed lines.
 */
#include "FormFixture.h"

#include "ComboIndex.h"
#include "ModalWindow.h"
#include "SettingsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

FormFixture::FormFixture(const Edition &edition, sim::Profile profile) : Sim(std::move(profile))
{
    // A failed start only adds a non-fatal failure, so the form is still built and the test's own
    // checks then fail.
    if (!Sim.Start())
        ADD_FAILURE() << "the simulator could not open a pseudo-terminal";
    // The mapping is set before the form exists, so any opening of COM1 by the form reaches the
    // simulator.
    setenv("VELTARO_COM1", Sim.DevicePath().toLocal8Bit().constData(), 1);
    SetProgramTitle(edition.Caption);
    Form = std::make_unique<TMainForm>(edition);
    Form->show();
}

FormFixture::~FormFixture()
{
    // Disconnecting first ends the connection while the form is still whole; the variable is
    // removed only once the form is gone.
    if (Form && Form->FConnected)
        Form->DisconnectToolButtonClick();
    Form.reset();
    unsetenv("VELTARO_COM1");
}

void FormFixture::AnswerNextDialog(const DialogAnswer &answer)
{
    // The answer is captured by value because the lambda runs later, from a timer, after this call
    // has returned.
    WhenActiveModal<TSettingsForm>([answer](TSettingsForm &d) {
        TSettingsForm *dlg = &d;
        // The list is zero-based, so COM1 is entry 0.
        dlg->PortComboBox->setCurrentIndex(answer.port - 1);
        if (dlg->R2416Baud->isEnabled())
            dlg->R2416Baud->setEditText(answer.baud);
        dlg->TimeOutEdit->setText(answer.timeout);
        dlg->PairCheckBox->setChecked(answer.pairTest);
        if (answer.ok)
            dlg->OkButton->click();
        else
            dlg->CancelButton->click();
    });
}

void FormFixture::Connect(const DialogAnswer &answer, const std::function<void()> &inside)
{
    AnswerNextDialog(answer);
    QTimer *watch = nullptr;
    if (inside) {
        watch = new QTimer;
        watch->setInterval(5);
        TMainForm *form = Form.get();
        QObject::connect(watch, &QTimer::timeout, [watch, form, inside] {
            // The step waits until the connection is up in a looping mode and the dialog has
            // closed, so `inside` runs in the receive loop rather than during the handshake.
            const bool inLoop = form->FConnected && (form->FModuleMode == mmOperation || form->FModuleMode == mmPairTest) && !QApplication::activeModalWidget();
            if (!inLoop)
                return;
            // The timer is stopped before `inside` runs, because `inside` may pump events and
            // would otherwise fire it again.
            watch->stop();
            inside();
        });
        watch->start();
    }
    Form->ConnectToolButtonClick();
    // When this returns the connection has ended, so the watcher is no longer needed; in
    // configuration mode `inside` never ran and the watcher is deleted unused.
    delete watch;
}

void FormFixture::RunConnectedInOperation(const std::function<void()> &inside, const DialogAnswer &answer)
{
    TMainForm *form = Form.get();
    Connect(answer, [form, inside] {
        inside();
        if (form->FConnected)
            form->DisconnectToolButtonClick();
    });
}

bool FormFixture::WaitUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        // Each pass waits at most 5 ms for events, so the condition is checked again about every 5
        // ms; a condition that already holds returns true without pumping.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void FormFixture::Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

QList<QByteArray> Lines(const sim::ModuleSimulator &module)
{
    QList<QByteArray> out;
    for (const sim::ReceivedLine &l : module.ReceivedLines())
        out << l.bytes;
    return out;
}

void OnceReached(std::function<bool()> reached, std::function<void()> action)
{
    auto *poll = new QTimer;
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, [poll, reached, action] {
        // The timer has no parent; after `reached` holds it is stopped and queued for deletion
        // before `action` runs, so `action` runs once.
        if (!reached())
            return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}

void OnLines(const sim::ModuleSimulator &module, size_t count, std::function<void()> action)
{
    // The module is captured by reference and must outlive the polling timer.
    OnceReached([&module, count] { return module.ReceivedCount() >= count; }, std::move(action));
}

void Choose(QComboBox *box, int index)
{
    SelectIndex(box, index);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user interaction, so
    // it is emitted here to run the list's rule.
    emit box->activated(index);
}

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QByteArray ChecksummedLine(const QByteArray &text)
{
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    // The sum keeps only its low byte and becomes two upper-case hex digits: for "#A", 35 + 65 =
    // 100 = 0x64, giving "#A64\r".
    return text + QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0') + '\r';
}

sim::Profile Module(QByteArray firmware, QByteArray model)
{
    sim::Profile p = sim::ProfileByName(QString::fromLatin1(model)); // unknown: the default
    p.model = std::move(model);
    // The model and firmware given replace whatever the chosen profile held.
    p.firmware = std::move(firmware);
    return p;
}
