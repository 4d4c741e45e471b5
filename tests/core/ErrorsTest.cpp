/*
 * Raises Win32, memory and TLK errors and compares the texts they carry, both normally and while
 * allocations are made to fail. Errors are thrown as pointers, so whoever catches one also deletes
 * it. When memory runs out, the text falls back to a fixed message or a static buffer, and a
 * memory error can even be a pre-made static object. The last error code and the allocation switch
 * are shared state: the code has to be set before the raise that reports it, and the switch has to
 * be reset before other tests run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors/GlobalExceptions.h"
#include "platform/FileIO.h"
#include "platform/Memory.h"
#include "platform/SysError.h"
#include "support/TestBuilder.h"

using namespace GlobalExceptions;
using testing_tlk::ErrorText;

namespace {

// Resets the allocation switch even when an assertion fails.
struct GlobalAllocFailure {
    // `successes` is the number of allocations that still work: 0 makes the first one fail, 1 lets
    // one through. The destructor's -1 turns the failures off.
    explicit GlobalAllocFailure(int successes) { platform::FailGlobalAllocAfter(successes); }
    ~GlobalAllocFailure() { platform::FailGlobalAllocAfter(-1); }
};

// Checked before a test here raises through the pre-made object, because its text then takes on a
// location.
TEST(Errors, StaticObjectStartsWithEmptyLocation) {
    EXPECT_STREQ(StaticMemAllocError.GetErrorText(), "EMemAllocError raised in ");
}

TEST(Errors, TextsOfEachClass) {
    struct Case {
        const char *name;
        // Lambdas without captures convert to this plain function pointer, so each case sets its
        // own error code right before it raises.
        void (*raise)();
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {"win32 with a known code", [] { platform::SetLastErrorCode(platform::ErrorFileNotFound); RaiseWin32Error("CreateFile", "{LOC}"); },
         "EWin32Error raised by CreateFile in {LOC}\nReason: " + platform::SystemErrorText(platform::ErrorFileNotFound)},
        {"win32 with code 0", [] { platform::SetLastErrorCode(0); RaiseWin32Error("ReadFile", "{LOC}"); },
         "EWin32Error raised by ReadFile in {LOC}\nReason: Unknow Win32 error!"},
        {"win32 with a code the system has no text for", [] { platform::SetLastErrorCode(98765); RaiseWin32Error("WriteFile", "{LOC}"); },
         "EWin32Error raised by WriteFile in {LOC}\nReason: "},
        {"mem alloc", [] { RaiseMemAllocError("{8F57FAE0-860C-486c-8CCE-708E1AEB7C77}"); },
         "EMemAllocError raised in {8F57FAE0-860C-486c-8CCE-708E1AEB7C77}"},
        {"tlk", [] { RaiseTLKError("TTLK::LoadTable", "this is a not TLK file!"); },
         "ETLKError raised in TTLK::LoadTable\nReason: this is a not TLK file!"},
    };
    // clang-format on
    for (const Case &c : cases) EXPECT_EQ(ErrorText(c.raise), c.expected) << c.name;
}

TEST(Errors, RaisesThrowTheirOwnClassByPointer) {
    bool right = false;
    ErrorText<EWin32Error>([] { RaiseWin32Error("CreateFile", "x"); }, &right);
    EXPECT_TRUE(right);
    ErrorText<EMemAllocError>([] { RaiseMemAllocError("x"); }, &right);
    EXPECT_TRUE(right);
    ErrorText<ETLKError>([] { RaiseTLKError("x", "y"); }, &right);
    EXPECT_TRUE(right);
    // `right` is true at this point and turns false only in the handler, so the check below also
    // fails when nothing is thrown.
    try {
        RaiseTLKError("x", "y");
    } catch (ETLKError *e) {  // each can be caught by its own pointer type, too
        delete e;
        right = false;
    }
    EXPECT_FALSE(right);
}

TEST(Errors, LongNamesAreNeverCut) {
    const std::string op(700, 'o');
    const std::string loc(900, 'l');
    platform::SetLastErrorCode(platform::ErrorDiskFull);
    const std::string text = ErrorText([&] { RaiseWin32Error(op.c_str(), loc.c_str()); });
    EXPECT_EQ(text, "EWin32Error raised by " + op + " in " + loc +
                        "\nReason: " + platform::SystemErrorText(platform::ErrorDiskFull));
    const std::string reason(600, 'r');
    EXPECT_EQ(ErrorText([&] { RaiseTLKError(loc.c_str(), reason.c_str()); }),
              "ETLKError raised in " + loc + "\nReason: " + reason);
}

TEST(Errors, NoTextStorageGivesFixedText) {
    {
        // One switch covers both raises: once the allowed allocations are used up, later ones keep
        // failing until the reset.
        GlobalAllocFailure fail(0);
        EXPECT_EQ(ErrorText([] { RaiseTLKError("TTLK::GetText", "invalid index!"); }),
                  NoFreeMemoryText);
        EXPECT_EQ(ErrorText([] { RaiseWin32Error("ReadFile", "{X}"); }), NoFreeMemoryText);
    }
    {
        // The message storage is had but the reason buffer is not.
        GlobalAllocFailure fail(1);
        EXPECT_EQ(ErrorText([] { RaiseWin32Error("ReadFile", "{X}"); }), NoFreeMemoryText);
    }
}

TEST(Errors, MemAllocFallsBackToStaticText) {
    const std::string longLocation(300, 'L');
    // Declared outside the inner block so that the checks run after the allocation switch has been
    // reset.
    Exception *caught = nullptr;
    {
        GlobalAllocFailure fail(1);  // the object is had, its text is not
        try {
            RaiseMemAllocError(longLocation.c_str());
        } catch (Exception *e) {
            caught = e;
        }
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_NE(caught, &StaticMemAllocError);
    // Compares addresses, not characters: the allocated object has to point at the static buffer
    // itself.
    EXPECT_EQ(caught->GetErrorText(), StaticMemAllocText);
    EXPECT_EQ(std::string(caught->GetErrorText()),
              "EMemAllocError raised in " + longLocation.substr(0, 255));
    // The buffer keeps the first 255 characters of the location, so 45 of the 300 are dropped.
    EXPECT_EQ(std::strlen(StaticMemAllocWhere), 255u);
    delete caught;  // must not release the static text
    EXPECT_EQ(std::string(StaticMemAllocText),
              "EMemAllocError raised in " + longLocation.substr(0, 255));
}

TEST(Errors, MemAllocUsesPremadeObjectWhenNothingIsLeft) {
    // Two rounds show that the second raise replaces the location left by the first, even after
    // the object has been through a delete.
    for (const char *location : {"{first}", "{second}"}) {
        Exception *caught = nullptr;
        {
            GlobalAllocFailure fail(0);
            try {
                RaiseMemAllocError(location);
            } catch (EMemAllocError *e) {
                caught = e;
            }
        }
        ASSERT_EQ(caught, &StaticMemAllocError);
        EXPECT_EQ(std::string(caught->GetErrorText()),
                  std::string("EMemAllocError raised in ") + location);
        delete caught;  // leaves the pre-made object in place for the next raise
    }
    // With memory back, the pre-made object can be reused and holds a normal text again.
    Exception *again = nullptr;
    {
        GlobalAllocFailure fail(0);
        try {
            RaiseMemAllocError("{third}");
        } catch (Exception *e) {
            again = e;
        }
    }
    EXPECT_EQ(again, &StaticMemAllocError);
    delete again;
}

}  // namespace
