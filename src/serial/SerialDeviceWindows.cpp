// Win32 serial device: CreateFileA on "\\.\COMn" with share mode 0 (a port
// open elsewhere fails), DCB raw 8N1, ClearCommError for the input count and
// overlapped ReadFile/WriteFile, so no call blocks longer than asked.
//
// Waiting for input: a pending one-byte overlapped read whose event is set
// when a byte arrives (or the device fails). The byte it takes is held and
// handed out first by the next read. WaitCommEvent would do on Windows, but
// under Wine it completes hundreds of times a second on a silent line; the
// pending read blocks on both without using the processor.
#include "SerialDevice.h"

#include <QWinEventNotifier>

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The errors Windows gives for a device that went away (a USB adapter
// pulled while open) rather than for a momentary condition.
bool IsLossError(DWORD error)
{
    switch (error) {
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_BROKEN_PIPE:
        return true;
    default:
        return false;
    }
}

// Raw 8N1, binary, no parity checks, no software or hardware flow control
// unless asked, DTR and RTS inactive, errors never abort transfers. The rate
// is passed unchanged; 0 or less keeps the port's own.
void ApplyLineSettings(HANDLE port, const SerialLineSettings &settings)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return;
    if (settings.baud > 0)
        dcb.BaudRate = DWORD(settings.baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = settings.hardwareFlow ? TRUE : FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = settings.hardwareFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    (void)SetCommState(port, &dcb); // failures to set the line are ignored
}

// A read returns at once with what is queued; with nothing queued it waits
// for the first byte, at most the constant (the armed wait re-arms after
// it). Writes have no timeout of the driver's: the layer bounds them.
void ApplyTimeouts(HANDLE port)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 60 * 1000;
    (void)SetCommTimeouts(port, &timeouts);
}

class WindowsSerialDevice final : public SerialDevice {
public:
    WindowsSerialDevice()
        : FReadEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          FQueuedReadEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          FWriteEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }

    ~WindowsSerialDevice() override
    {
        close();
        CloseHandle(FReadEvent);
        CloseHandle(FQueuedReadEvent);
        CloseHandle(FWriteEvent);
    }

    bool open(const QString &path, const SerialLineSettings &settings) override
    {
        close();
        FOpenError = 0;
        if (path.isEmpty()) {
            FOpenError = ERROR_FILE_NOT_FOUND;
            return false;
        }
        const QByteArray name = path.toLocal8Bit();
        const HANDLE port = CreateFileA(name.constData(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (port == INVALID_HANDLE_VALUE) {
            FOpenError = GetLastError();
            return false;
        }
        (void)SetupComm(port, 1 << 16, 1 << 12);
        ApplyLineSettings(port, settings);
        ApplyTimeouts(port);
        FPort = port;
        return true;
    }

    void close() override
    {
        if (FPort != INVALID_HANDLE_VALUE) {
            CancelArmedRead();
            CloseHandle(FPort);
            FPort = INVALID_HANDLE_VALUE;
            ResetEvent(FReadEvent);
        }
        // After the cancel, which may still take a byte or note a failure:
        // nothing of this opening reaches the next.
        FLost = false;
        FHasHeld = false;
    }

    int openError() const override { return int(FOpenError); }
    bool isOpen() const override { return FPort != INVALID_HANDLE_VALUE; }
    int handle() const override { return -1; }
    bool lost() const override { return FLost; }

    bool isSerialLine() const override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        return isOpen() && GetCommState(FPort, &dcb);
    }

    intptr_t armReadyWait() override
    {
        if (!isOpen())
            return -1;
        Arm();
        return reinterpret_cast<intptr_t>(FReadEvent);
    }

    HANDLE readEvent() const { return FReadEvent; }

    int32_t bytesWaiting() override
    {
        if (!isOpen())
            return 0;
        CollectArmedRead(false);
        const int32_t held = FHasHeld ? 1 : 0;
        const int32_t queued = QueuedBytes();
        return held + queued;
    }

    bool waitReadable(int timeoutMs) override
    {
        if (!isOpen() || FLost)
            return false;
        if (bytesWaiting() > 0)
            return true;
        if (FLost)
            return false;
        Arm();
        if (FArmed)
            (void)WaitForSingleObject(FReadEvent, DWORD(std::max(timeoutMs, 0)));
        CollectArmedRead(false);
        return FHasHeld;
    }

    int64_t read(char *buffer, int64_t max) override
    {
        if (!isOpen() || max <= 0)
            return 0;
        CancelArmedRead(); // its byte, if it took one, comes first
        int64_t count = 0;
        if (FHasHeld) {
            buffer[count++] = FHeld;
            FHasHeld = false;
        }
        const int64_t want = std::min<int64_t>(QueuedBytes(), max - count);
        if (want > 0)
            count += ReadQueued(buffer + count, DWORD(want));
        return count;
    }

    bool write(const char *data, int64_t length, int timeoutMs) override
    {
        if (!isOpen() || FLost)
            return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        int64_t sent = 0;
        while (sent < length) {
            const DWORD chunk = DWORD(std::min<int64_t>(length - sent, 1 << 30));
            const int64_t put = WriteChunk(data + sent, chunk, deadline);
            if (put <= 0)
                return false;
            sent += put;
        }
        return true;
    }

private:
    void NoteError(DWORD error)
    {
        if (IsLossError(error))
            FLost = true;
    }

    // Bytes in the driver's input queue; 0 (and the loss noted) on failure.
    int32_t QueuedBytes()
    {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(FPort, &errors, &status)) {
            NoteError(GetLastError());
            return 0;
        }
        return int32_t(std::min<DWORD>(status.cbInQue, INT32_MAX));
    }

    // Starts the one-byte read that sets the read event, unless one is
    // pending or a byte is already held (then the event is set at once).
    void Arm()
    {
        if (FArmed || FLost || !isOpen())
            return;
        if (FHasHeld) {
            SetEvent(FReadEvent);
            return;
        }
        FReadOverlapped = OVERLAPPED{};
        FReadOverlapped.hEvent = FReadEvent;
        if (ReadFile(FPort, &FArmedByte, 1, nullptr, &FReadOverlapped) || GetLastError() == ERROR_IO_PENDING) {
            FArmed = true;
            CollectArmedRead(false);
            return;
        }
        NoteError(GetLastError());
        SetEvent(FReadEvent); // a waiter wakes and finds the device lost
    }

    // Takes the armed read's outcome when it has completed (or waits for it
    // when `wait`): its byte becomes the held one, a failure marks the loss.
    void CollectArmedRead(bool wait)
    {
        if (!FArmed)
            return;
        DWORD got = 0;
        if (GetOverlappedResult(FPort, &FReadOverlapped, &got, wait ? TRUE : FALSE)) {
            FArmed = false;
            if (got == 1) {
                FHeld = FArmedByte;
                FHasHeld = true;
            }
            return;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return;
        FArmed = false;
        if (!(FCancelling && error == ERROR_OPERATION_ABORTED))
            NoteError(error);
    }

    // Ends the armed read, keeping a byte it may have taken meanwhile.
    void CancelArmedRead()
    {
        CollectArmedRead(false);
        if (!FArmed)
            return;
        FCancelling = true;
        CancelIoEx(FPort, &FReadOverlapped);
        CollectArmedRead(true);
        FCancelling = false;
    }

    // Reads `want` bytes known to be queued; returns the count read.
    int64_t ReadQueued(char *buffer, DWORD want)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = FQueuedReadEvent;
        DWORD got = 0;
        if (!ReadFile(FPort, buffer, want, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
            NoteError(GetLastError());
            return 0;
        }
        // Queued bytes complete it at once (the timeouts return what is there).
        if (!GetOverlappedResult(FPort, &overlapped, &got, TRUE)) {
            NoteError(GetLastError());
            return 0;
        }
        return got;
    }

    // Writes one chunk by `deadline`; the count written, 0 on failure or
    // when the deadline passed (the write is cancelled then).
    int64_t WriteChunk(const char *data, DWORD length, Clock::time_point deadline)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = FWriteEvent;
        if (!WriteFile(FPort, data, length, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
            NoteError(GetLastError());
            return 0;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (WaitForSingleObject(FWriteEvent, DWORD(std::max<int64_t>(left, 0))) != WAIT_OBJECT_0)
            CancelIoEx(FPort, &overlapped);
        DWORD put = 0;
        if (!GetOverlappedResult(FPort, &overlapped, &put, TRUE)) {
            const DWORD error = GetLastError();
            if (error != ERROR_OPERATION_ABORTED) // our own cancel at the deadline
                NoteError(error);
            return 0;
        }
        return put;
    }

    HANDLE FPort = INVALID_HANDLE_VALUE;
    HANDLE FReadEvent;       // the armed read's, watched by waits and notifiers
    HANDLE FQueuedReadEvent; // reads of bytes already queued
    HANDLE FWriteEvent;
    DWORD FOpenError = 0;
    bool FLost = false;
    OVERLAPPED FReadOverlapped{};
    bool FArmed = false;
    bool FCancelling = false;
    char FArmedByte = 0;
    char FHeld = 0;
    bool FHasHeld = false;
};

// An event notifier on the device's read event; enabling arms the read.
// The event stays set once the armed read has completed, also after its
// byte was read: each notification re-arms, and passes on only when the
// event is still set then (a byte held or queued, or the device failed).
class WindowsReadyNotifier final : public SerialReadyNotifier {
public:
    WindowsReadyNotifier(WindowsSerialDevice &device, QObject *parent)
        : SerialReadyNotifier(parent), FDevice(device), FNotifier(device.readEvent(), this)
    {
        FNotifier.setEnabled(false);
        connect(&FNotifier, &QWinEventNotifier::activated, this, [this] {
            if (FDevice.armReadyWait() != -1 && WaitForSingleObject(FDevice.readEvent(), 0) == WAIT_OBJECT_0)
                emit activated();
        });
    }

    void setEnabled(bool on) override
    {
        if (on && FDevice.armReadyWait() == -1)
            return;
        FNotifier.setEnabled(on);
    }

    bool isEnabled() const override { return FNotifier.isEnabled(); }

private:
    WindowsSerialDevice &FDevice;
    QWinEventNotifier FNotifier;
};

} // namespace

std::unique_ptr<SerialDevice> CreateSerialDevice()
{
    return std::make_unique<WindowsSerialDevice>();
}

SerialReadyNotifier *CreateSerialReadyNotifier(SerialDevice &device, QObject *parent)
{
    return new WindowsReadyNotifier(static_cast<WindowsSerialDevice &>(device), parent);
}

bool IsFileOrFolder(const QString &path)
{
    // Devices ("\\.\COM3") have no attributes to ask for.
    if (path.startsWith(QLatin1String("\\\\.\\")))
        return false;
    return GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16())) != INVALID_FILE_ATTRIBUTES;
}
