// Velmora as a person meets it: one real process per scenario, driven from outside. The scenarios
// are in *Scenarios.cpp, by concern; this is what runs before all of them.
#include <gtest/gtest.h>

#include "tests/e2e/Driver.h"

namespace {

// Before any scenario (a CI run lost the first click of the session).
class PointerWarmUp : public ::testing::Environment {
public:
    void SetUp() override { e2e::MovePointerOnce(); }
};
const auto* const kPointerWarmUp = ::testing::AddGlobalTestEnvironment(new PointerWarmUp);

}  // namespace
