#pragma once

#include "base/LYManualDispatch.h"
#include "support/LYSimFixture.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// The base of tests that run features: each test gets a temporary home with
// its own XDG data, config and state folders (the environment is restored afterwards),
// a fresh manual dispatch engine with virtual time, an empty default
// notification centre, and a fresh simulated desktop installed as the platform.
class LYTestFixture : public ::testing::Test {
  protected:
    LYTestFixture();
    ~LYTestFixture() override;

    LYManualDispatch &dispatch() { return dispatch_; }
    QString home() const { return home_.path(); }
    SimDesktop &desktop() { return sim_.desktop; }

  private:
    struct SavedVariable {
        const char *name;
        std::optional<QByteArray> value;
    };

    QTemporaryDir home_;
    std::vector<SavedVariable> saved_;
    LYManualDispatch dispatch_;
    LYSimFixture sim_; // after the engine: the desktop's clocks and notices are virtual
};
