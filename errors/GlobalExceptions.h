#pragma once
// The program's error objects. Each carries one composed text; they are thrown
// by pointer and the handler that catches one deletes it. Building one never
// throws: texts live in global memory with fixed fallbacks when none is left.
#include <cstddef>

namespace GlobalExceptions {

class Exception {
public:
    Exception() = default;
    Exception(const Exception &) = delete;
    Exception &operator=(const Exception &) = delete;
    virtual ~Exception() = default;
    virtual const char *GetErrorText() { return Message; }

protected:
    char *Message = nullptr;
};

// A system file service failed; the text carries the system's reason.
class EWin32Error : public Exception {
public:
    EWin32Error(const char *operation, const char *location);
    ~EWin32Error() override;

    // The system's error code (0 when none was set) and what was being done, for
    // callers that word the failure themselves.
    enum class Step { Open, Read, Write, Other };
    int Code() const { return SystemCode; }
    Step Failed() const { return FailedStep; }

private:
    char *ReasonBuffer = nullptr;
    int SystemCode = 0;
    Step FailedStep = Step::Other;
};

// Memory could not be had. Objects come from global memory, falling back to the
// pre-made StaticMemAllocError when even that is exhausted.
class EMemAllocError : public Exception {
public:
    explicit EMemAllocError(const char *location);
    ~EMemAllocError() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;
};

// A rule of the talk table was broken.
class ETLKError : public Exception {
public:
    // NotATable: the file does not begin with the table's signature; Damaged: its header
    // claims what the file cannot hold.
    enum class Kind { Rule, NotATable, Damaged };
    ETLKError(const char *location, const char *reason, Kind kind = Kind::Rule);
    ~ETLKError() override;

    Kind GetKind() const { return ErrorKind; }
    // The reason alone, without the location.
    const char *Reason() const;

private:
    Kind ErrorKind;
    std::size_t ReasonAt = 0;  // where the reason begins in Message
};

extern char StaticMemAllocText[512];
extern char StaticMemAllocWhere[256];
// The pre-made out-of-memory object, constructed before main with an empty location.
extern EMemAllocError &StaticMemAllocError;

// The text used when an error's own text storage cannot be had.
extern const char NoFreeMemoryText[];

[[noreturn]] void RaiseWin32Error(const char *operation, const char *location);
[[noreturn]] void RaiseMemAllocError(const char *location);
[[noreturn]] void RaiseTLKError(const char *location, const char *reason,
                                ETLKError::Kind kind = ETLKError::Kind::Rule);

}  // namespace GlobalExceptions
