#include "errors/GlobalExceptions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/FileIO.h"
#include "platform/Memory.h"
#include "platform/SysError.h"

namespace GlobalExceptions {

const char NoFreeMemoryText[] = "Error while exception processing! No free memory!";

char StaticMemAllocText[512];
char StaticMemAllocWhere[256];

namespace {
constexpr std::size_t ReasonBufferSize = 256;

// Lengths counted as the texts' own, a null text counting as empty.
std::size_t Length(const char *text) {
    return text ? std::strlen(text) : 0;
}
const char *OrEmpty(const char *text) {
    return text ? text : "";
}

bool OwnsMessage(const char *message) {
    return message != nullptr && message != NoFreeMemoryText && message != StaticMemAllocText;
}

// The pre-made object lives in storage of its own so that it can be destroyed by
// a handler's delete, constructed over by the next raise, and destroyed at program
// end, each at most once.
alignas(EMemAllocError) unsigned char StaticMemAllocStorage[sizeof(EMemAllocError)];
bool StaticMemAllocAlive = false;

EMemAllocError &MakeStaticMemAllocError() {
    auto *error = ::new (static_cast<void *>(StaticMemAllocStorage)) EMemAllocError("");
    StaticMemAllocAlive = true;
    return *error;
}

struct StaticMemAllocGuard {
    ~StaticMemAllocGuard() {
        if (StaticMemAllocAlive) StaticMemAllocError.~EMemAllocError();
    }
};
}  // namespace

EMemAllocError &StaticMemAllocError = MakeStaticMemAllocError();

namespace {
const StaticMemAllocGuard staticMemAllocGuard;
}  // namespace

EWin32Error::EWin32Error(const char *operation, const char *location) {
    const int code = platform::LastErrorCode();  // first, before anything can change it
    SystemCode = code;
    const char *op = OrEmpty(operation);
    if (std::strcmp(op, "CreateFile") == 0)
        FailedStep = Step::Open;
    else if (std::strcmp(op, "ReadFile") == 0 || std::strcmp(op, "SetFilePointer") == 0)
        FailedStep = Step::Read;
    else if (std::strcmp(op, "WriteFile") == 0 || std::strcmp(op, "FlushFileBuffers") == 0)
        FailedStep = Step::Write;

    // Room for the format, both names and the longest reason the buffer can hold,
    // so that the composed text is never cut.
    const std::size_t size = sizeof("EWin32Error raised by %s in %s\nReason: %s") +
                             Length(operation) + Length(location) + ReasonBufferSize;
    Message = static_cast<char *>(platform::GlobalAllocZeroed(size));
    ReasonBuffer = static_cast<char *>(platform::GlobalAllocZeroed(ReasonBufferSize));
    if (Message == nullptr || ReasonBuffer == nullptr) {
        if (Message != nullptr) platform::GlobalRelease(Message);
        Message = const_cast<char *>(NoFreeMemoryText);
    } else if (code != 0) {
        platform::SystemErrorText(code, ReasonBuffer, ReasonBufferSize);
        std::snprintf(Message, size, "EWin32Error raised by %s in %s\nReason: %s",
                      OrEmpty(operation), OrEmpty(location), ReasonBuffer);
    } else {
        std::snprintf(Message, size, "EWin32Error raised by %s in %s\nReason: %s",
                      OrEmpty(operation), OrEmpty(location), "Unknow Win32 error!");
    }
    if (ReasonBuffer != nullptr) {
        platform::GlobalRelease(ReasonBuffer);
        ReasonBuffer = nullptr;
    }
}

EWin32Error::~EWin32Error() {
    if (OwnsMessage(Message)) platform::GlobalRelease(Message);
    Message = nullptr;
}

EMemAllocError::EMemAllocError(const char *location) {
    const std::size_t size = 27 + Length(location);
    Message = static_cast<char *>(platform::GlobalAllocZeroed(size));
    if (Message != nullptr) {
        std::snprintf(Message, size, "EMemAllocError raised in %s", OrEmpty(location));
    } else {
        std::snprintf(StaticMemAllocWhere, sizeof StaticMemAllocWhere, "%s", OrEmpty(location));
        std::snprintf(StaticMemAllocText, sizeof StaticMemAllocText, "EMemAllocError raised in %s",
                      StaticMemAllocWhere);
        Message = StaticMemAllocText;
    }
}

EMemAllocError::~EMemAllocError() {
    if (OwnsMessage(Message)) platform::GlobalRelease(Message);
    Message = nullptr;
    if (static_cast<void *>(this) == StaticMemAllocStorage) StaticMemAllocAlive = false;
}

void *EMemAllocError::operator new(std::size_t size) noexcept {
    if (void *block = platform::GlobalAllocZeroed(size)) return block;
    // Construct over the pre-made object; end the life of the one there first, so
    // that the text it still holds is released.
    if (StaticMemAllocAlive) StaticMemAllocError.~EMemAllocError();
    StaticMemAllocAlive = true;
    return StaticMemAllocStorage;
}

void EMemAllocError::operator delete(void *block) noexcept {
    if (block != nullptr && block != StaticMemAllocStorage) platform::GlobalRelease(block);
}

ETLKError::ETLKError(const char *location, const char *reason, Kind kind) : ErrorKind(kind) {
    const std::size_t size = 33 + Length(location) + Length(reason);
    Message = static_cast<char *>(platform::GlobalAllocZeroed(size));
    if (Message != nullptr) {
        std::snprintf(Message, size, "ETLKError raised in %s\nReason: %s", OrEmpty(location),
                      OrEmpty(reason));
        ReasonAt = std::strlen(Message) - Length(reason);
    } else {
        Message = const_cast<char *>(NoFreeMemoryText);
    }
}

const char *ETLKError::Reason() const {
    return Message == NoFreeMemoryText ? Message : Message + ReasonAt;
}

ETLKError::~ETLKError() {
    if (OwnsMessage(Message)) platform::GlobalRelease(Message);
    Message = nullptr;
}

void RaiseWin32Error(const char *operation, const char *location) {
    const int code = platform::LastErrorCode();
    void *block = ::operator new(sizeof(EWin32Error), std::nothrow);
    if (block == nullptr) RaiseMemAllocError(location);  // never a second, unreported failure
    platform::SetLastErrorCode(code);  // the allocation must not change the reported code
    throw new (block) EWin32Error(operation, location);
}

void RaiseMemAllocError(const char *location) {
    throw new EMemAllocError(location);
}

void RaiseTLKError(const char *location, const char *reason, ETLKError::Kind kind) {
    void *block = ::operator new(sizeof(ETLKError), std::nothrow);
    if (block == nullptr) RaiseMemAllocError(location);
    throw new (block) ETLKError(location, reason, kind);
}

}  // namespace GlobalExceptions
