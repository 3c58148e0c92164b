/*
 * On POSIX the console needs no preparing; output files open truncated and close-on-exec.
 */
#include "CliCommon.h"

#include <QFile>

#include <fcntl.h>

namespace cli {

void PrepareConsole() {}

int CreateOutputFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

} // namespace cli
