#pragma once
// The built veltaro-cli run as a script runs it: arguments, stdin, exit
// status, stdout and stderr, with a limit that only bounds a failing test.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

struct CliResult {
    int status = -1;
    QByteArray out, err;
    bool finished = false;
};

// The built program; VELTARO_CLI_COMMAND in the environment names another
// command to run instead (the Windows program under Wine, tests/wine/cli.sh).
inline QString CliPath()
{
    const QString other = qEnvironmentVariable("VELTARO_CLI_COMMAND");
    return other.isEmpty() ? QStringLiteral(VELTARO_CLI) : other;
}

// Starts veltaro-cli with `args` (not waiting for it).
inline void StartCli(QProcess &process, const QStringList &args,
                     const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    process.setProcessEnvironment(env);
    process.start(CliPath(), args);
    process.waitForStarted(5000);
}

// Sends `signal` to a running veltaro-cli; nothing once it has ended (its
// process id is 0 then, and kill(0) would signal the test's whole group).
inline void SignalCli(const QProcess &process, int signal)
{
    if (process.processId() > 0)
        ::kill(pid_t(process.processId()), signal);
}

inline CliResult FinishCli(QProcess &process, int limitMs = 30000)
{
    CliResult r;
    r.finished = process.waitForFinished(limitMs);
    if (!r.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

inline CliResult RunCli(const QStringList &args, const QByteArray &input = {},
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    StartCli(process, args, env);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    return FinishCli(process);
}
