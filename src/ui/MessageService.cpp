/*
 * Sends every message box through one replaceable service pointer. The built-in service builds a
 * modal QMessageBox, maps the icon and button choice onto Qt's, and maps the pressed button back
 * to a MsgAnswer. The shorthand functions add the shared program title and turn the answer into a
 * bool. ReportError picks the text for an exception by its dynamic type. The service pointer and
 * the title are process-wide state, changed only by SetMessageService and SetProgramTitle.
 */
#include "MessageService.h"

#include "ConversionError.h"
#include "FileError.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class QtMessageService : public MessageService {
public:
    MsgAnswer Show(MsgIcon icon, const QString &title, const QString &text,
                   MsgButtons buttons) override
    {
        // The active window is the parent, so the box is modal to it and centred over it; with no
        // active window the box is top-level.
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        // CR LF in a message means a line break.
        box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Plain text, so text from the module or from files that contains angle brackets is never
        // read as markup.
        box.setTextFormat(Qt::PlainText);
        switch (icon) {
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Yes is the default button, so Enter confirms.
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        }
        // exec runs a nested event loop until the box closes, then returns the standard button
        // that was pressed.
        switch (box.exec()) {
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        case QMessageBox::Ok: return MsgAnswer::Ok;
        default: break;
        }
        // Closed with Esc or the close box.
        return buttons == MsgButtons::YesNo      ? MsgAnswer::No
               : buttons == MsgButtons::OkCancel ? MsgAnswer::Cancel
                                                 : MsgAnswer::Ok;
    }
};

// The built-in service lives for the whole program; SetMessageService falls back to it, so
// gService is never null.
QtMessageService gQtService;
MessageService *gService = &gQtService;
QString gTitle = QStringLiteral("Veltaro");

} // namespace

MessageService &Messages() { return *gService; }

// The installed service is not owned, so the caller must keep it alive for as long as it is
// installed.
void SetMessageService(MessageService *service) { gService = service ? service : &gQtService; }

void SetProgramTitle(const QString &title) { gTitle = title; }
QString ProgramTitle() { return gTitle; }

void ShowError(const QString &text) { Messages().Show(MsgIcon::Error, gTitle, text, MsgButtons::Ok); }
void ShowInformation(const QString &text)
{
    Messages().Show(MsgIcon::Information, gTitle, text, MsgButtons::Ok);
}
void ShowWarning(const QString &text) { Messages().Show(MsgIcon::Warning, gTitle, text, MsgButtons::Ok); }
bool ConfirmYesNo(const QString &text)
{
    // Closing with Esc counts as No, so the result is false.
    return Messages().Show(MsgIcon::Question, gTitle, text, MsgButtons::YesNo) == MsgAnswer::Yes;
}
bool ConfirmOkCancel(const QString &title, const QString &text)
{
    // Unlike the other shorthands, this one takes the caller's title instead of the program title.
    return Messages().Show(MsgIcon::Question, title, text, MsgButtons::OkCancel) == MsgAnswer::Ok;
}
void ShowErrorTitled(const QString &title, const QString &text)
{
    Messages().Show(MsgIcon::Error, title, text, MsgButtons::Ok);
}

void ReportError(const std::exception &e)
{
    // ConversionError and FileError are checked first, and their Message() text is shown; for any
    // other exception the what() bytes are decoded in the local 8-bit encoding.
    if (auto *c = dynamic_cast<const ConversionError *>(&e))
        ShowError(c->Message());
    else if (auto *f = dynamic_cast<const FileError *>(&e))
        ShowError(f->Message());
    else
        ShowError(QString::fromLocal8Bit(e.what()));
}
