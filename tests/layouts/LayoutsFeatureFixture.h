#pragma once

#include "LayoutsFixtures.h"
#include "base/LYPaths.h"
#include "layouts/QYEngine.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimHotKeys.h"
#include "support/LYTestFiles.h"
#include "support/LYTestFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QWidget>
#include <memory>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

// Feature tests of the layouts pages: a store on "layouts.json" in the test's
// data folder, written from a document when the test gives one, and the texts
// of the alerts the simulated desktop was shown.
class LayoutsFeatureFixture : public LYTestFixture {
  protected:
    QString storePath() const { return LYDataFile("layouts.json"); }
    QByteArray storeBytes() const { return LYReadTestFile(storePath()); }
    QJsonObject storedSettings() const {
        return layouts_test::parse(storeBytes()).value("settings").toObject();
    }

    // Writes the document as the store file and opens the engine on it.
    QYEngine &openStore(const std::optional<QJsonObject> &document = std::nullopt) {
        if (document) {
            QDir().mkpath(LYDataFolder());
            LYWriteTestFile(storePath(), QJsonDocument(*document).toJson());
        }
        engine_ = std::make_unique<QYEngine>(storePath());
        return *engine_;
    }
    QYEngine &engine() { return *engine_; }

    // The informative texts of the alerts shown so far.
    QStringList alertTexts() {
        QStringList texts;
        for (const LYAlert &alert : desktop().alerts().shownAlerts())
            texts.append(alert.detail);
        return texts;
    }
    QStringList alertTitles() {
        QStringList titles;
        for (const LYAlert &alert : desktop().alerts().shownAlerts())
            titles.append(alert.message);
        return titles;
    }

    // Clicks the one enabled button with this title below root.
    static void click(QWidget *root, const QString &title) {
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
            if (button->text() == title) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    SimHotKeys &hotKeys = desktop().hotKeys();

  private:
    std::unique_ptr<QYEngine> engine_;
};
