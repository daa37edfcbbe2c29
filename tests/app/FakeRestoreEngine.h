#pragma once

#include "app/QYRestoreEngine.h"
#include "base/Dispatch.h"

#include <QJsonObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

// The layouts engine as a script: the current fingerprint, the saved layouts
// by fingerprint, and the reports its restores answer in turn.
class FakeRestoreEngine : public QYRestoreEngine {
  public:
    QJsonObject settingsObject{{"autoRestore", true}, {"restoreOnLaunch", true}, {"restoreDelay", 1}};
    QString fingerprint = "B";
    // When set, the fingerprint is read from the desktop instead.
    std::function<QString()> readFingerprint;
    QStringList savedFingerprints{"A", "B"};
    std::deque<QJsonObject> reports;
    QStringList restores; // "<fingerprint>/<pid>/<reason>"

    QJsonObject settings() override { return settingsObject; }
    QString currentFingerprint() override { return readFingerprint ? readFingerprint() : fingerprint; }
    std::optional<QJsonObject> currentProfile() override {
        if (!savedFingerprints.contains(currentFingerprint()))
            return std::nullopt;
        return QJsonObject{{"name", "layout " + currentFingerprint()}, {"fingerprint", currentFingerprint()}};
    }
    QJsonObject restoreProfile(const QJsonObject &profile, qint32 pid, const QString &reason) override {
        EXPECT_FALSE(LYIsMainThread());
        restores.append(
            QString("%1/%2/%3").arg(profile.value("fingerprint").toString()).arg(pid).arg(reason));
        QJsonObject report{{"restored", 1}, {"failed", 0}, {"unmatched", 0}, {"skipped", 0}};
        if (!reports.empty()) {
            report = reports.front();
            reports.pop_front();
        }
        return report;
    }
};
