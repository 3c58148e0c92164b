#include "CliCommon.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace cli {

void PrepareConsole()
{
    // Text mode would put a CR before every LF the monitor passes on, and
    // drop the CRs of a settings file read from stdin.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

int CreateOutputFile(const QString &path)
{
    return _wopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                  _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

} // namespace cli
