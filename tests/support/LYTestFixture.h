#pragma once

#include "base/LYManualDispatch.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// The base of tests that run features: each test gets a temporary home with
// its own XDG data and config folders (the environment is restored afterwards),
// a fresh manual dispatch engine with virtual time, and an empty default
// notification centre.
class LYTestFixture : public ::testing::Test {
  protected:
    LYTestFixture();
    ~LYTestFixture() override;

    LYManualDispatch &dispatch() { return dispatch_; }
    QString home() const { return home_.path(); }

  private:
    struct SavedVariable {
        const char *name;
        std::optional<QByteArray> value;
    };

    QTemporaryDir home_;
    std::vector<SavedVariable> saved_;
    LYManualDispatch dispatch_;
};
