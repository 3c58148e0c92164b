// veltaro-cli: configure, query and watch a converter module from the command line.
#include "CliCommon.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    cli::PrepareConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltaro-cli"));
    return cli::RunCli(QCoreApplication::arguments());
}
