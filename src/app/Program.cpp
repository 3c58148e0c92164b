#include "Program.h"

#include "AboutVeskora.h"
#include "CommandLine.h"
#include "MainUnit.h"
#include "MessageService.h"
#include "Resources.h"

#include <QApplication>
#include <QIcon>

int RunProgram(const Edition &edition, int argc, char **argv)
{
    // Before QApplication: --help and --version need no display.
    if (const int status = AnswerCommandLine(edition, argc, argv); status >= 0)
        return status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(edition.Caption);
    InitVeltaroResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/veltaro/icon.png")));
    SetProgramTitle(edition.Caption);

    // The main window lives on this stack so that loops still running when it
    // closes unwind before it is destroyed.
    TMainForm mainForm(edition);
    TAboutBoxForm hiddenAbout(&mainForm); // made at start, never shown
    mainForm.show();
    return app.exec();
}
