/*
 * Keeps the byte allowance and the single failing step that saves consult, both off at start.
 */
#include "platform/SaveFaults.h"

namespace platform {

namespace {
std::int64_t writeBudget = -1;
SaveStep failingStep = SaveStep::None;
}  // namespace

void FailSaveWritesAfter(std::int64_t bytes) {
    writeBudget = bytes < 0 ? -1 : bytes;
}

void FailSaveStep(SaveStep step) {
    failingStep = step;
}

std::uint64_t SaveBytesPermitted(std::uint64_t count) {
    if (writeBudget < 0) return count;
    const auto budget = static_cast<std::uint64_t>(writeBudget);
    const std::uint64_t permitted = count < budget ? count : budget;
    // With 10 left, a request for 16 gets 10 and later ones get 0. It cannot go below 0, which
    // would lift the limit.
    writeBudget -= static_cast<std::int64_t>(permitted);
    return permitted;
}

bool SaveStepFails(SaveStep step) {
    return step != SaveStep::None && step == failingStep;
}

}  // namespace platform
