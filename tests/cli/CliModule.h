#pragma once
// A simulated module on a pseudo-terminal for veltaro-cli to talk to.
#include "CliProcess.h"
#include "ModuleSimulator.h"

#include <gtest/gtest.h>

// The simulator's profile from its words ("R-2481,2.0B,pair").
inline sim::Profile ProfileOf(const char *words)
{
    bool ok = false;
    sim::Profile p = sim::ProfileByName(QString::fromLatin1(words), &ok);
    EXPECT_TRUE(ok) << words;
    return p;
}

class CliModule {
public:
    explicit CliModule(const char *words) : Sim(ProfileOf(words)) { EXPECT_TRUE(Sim.Start()); }
    // `args` with --port naming the module's device.
    QStringList Args(QStringList args) const
    {
        args.prepend("--port=" + Sim.DevicePath());
        return args;
    }
    CliResult Run(const QStringList &args, const QByteArray &input = {}) { return RunCli(Args(args), input); }
    sim::ModuleSimulator Sim;
};
