// Why a port fails to open, on real pseudo-terminals: held by another
// opener, absent, or not permitted to the user.
#include "PtyPair.h"
#include "QCCom32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

constexpr int ComA = 42;
constexpr int NobodyId = 65534;

class OpenFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Quiet(first);
        Quiet(second);
    }
    static void Quiet(TQCCom32 &port)
    {
        port.SetPort(ComA);
        port.SetBaud(115200);
        port.SetShowErrors(false);
    }
    PtyPair module{ComA};
    TQCCom32 first;
    TQCCom32 second;
};

TEST_F(OpenFailureTest, ASecondOpenOfTheSameDeviceIsInUse)
{
    ASSERT_TRUE(first.Open());
    EXPECT_EQ(first.LastOpenError().Reason, TOpenFailure::None);
    EXPECT_FALSE(second.Open());
    const TOpenError error = second.LastOpenError();
    EXPECT_EQ(error.Reason, TOpenFailure::InUse);
    EXPECT_TRUE(error.Errno == EBUSY || error.Errno == EWOULDBLOCK) << error.Errno;
    EXPECT_EQ(error.Device, QString::fromStdString(module.Path()));
    EXPECT_EQ(OpenFailureText(error), error.Device + " is in use by another program");

    // Once the holder lets go, the reason clears with the next open.
    first.Close();
    ASSERT_TRUE(second.Open());
    EXPECT_EQ(second.LastOpenError(), TOpenError{});
}

TEST_F(OpenFailureTest, APathThatDoesNotExistIsAbsent)
{
    first.SetDevicePath("/dev/veltaro-no-such-device");
    EXPECT_EQ(first.DeviceName(), "/dev/veltaro-no-such-device");
    EXPECT_FALSE(first.Open());
    EXPECT_EQ(first.LastOpenError(),
              (TOpenError{TOpenFailure::Absent, ENOENT, "/dev/veltaro-no-such-device"}));
    EXPECT_EQ(OpenFailureText(first.LastOpenError()), "/dev/veltaro-no-such-device does not exist");

    // A COM number that maps to no device at all.
    second.SetPort(99);
    EXPECT_FALSE(second.Open());
    EXPECT_EQ(second.LastOpenError().Reason, TOpenFailure::Absent);
    EXPECT_EQ(OpenFailureText(second.LastOpenError()), "no device is mapped to this port");

    // Back to the mapping: the pseudo-terminal opens.
    first.SetDevicePath({});
    EXPECT_TRUE(first.Open());
}

// Opens the device as a user without rights in a child process (root passes
// every permission check) and reports the reason through the exit status.
int ReasonSeenByNobody()
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(NobodyId) != 0 || setuid(NobodyId) != 0)
            _exit(100);
        TQCCom32 port;
        port.SetShowErrors(false);
        port.SetPort(ComA);
        const bool opened = port.Open();
        _exit(opened ? 101 : int(port.LastOpenError().Reason) * 10 + (port.LastOpenError().Errno == EACCES ? 1 : 0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OpenFailureTest, ADeviceTheUserMayNotOpenIsPermissionDenied)
{
    ASSERT_EQ(chmod(module.Path().c_str(), 0), 0);
    if (geteuid() != 0) {
        EXPECT_FALSE(first.Open());
        EXPECT_EQ(first.LastOpenError().Reason, TOpenFailure::PermissionDenied);
        EXPECT_EQ(first.LastOpenError().Errno, EACCES);
    } else {
        const int seen = ReasonSeenByNobody();
        if (seen == 100)
            GTEST_SKIP() << "running as root and cannot switch to an unprivileged user";
        EXPECT_EQ(seen, int(TOpenFailure::PermissionDenied) * 10 + 1);
    }
    const QString text = OpenFailureText({TOpenFailure::PermissionDenied, EACCES,
                                          QString::fromStdString(module.Path())});
    EXPECT_TRUE(text.startsWith("permission denied on " + QString::fromStdString(module.Path())));
    EXPECT_TRUE(text.contains("group")) << text.toStdString();
}

} // namespace
