/*
 * Gives page tests a quick layout loaded from a JSON file, its two pages laid out at fixed sizes,
 * and helpers that read rows, labels and buttons back from the widgets. A test calls open() before
 * touching quick, presets or regions, which are null until then. Diagnostics gather in lines, and
 * stored() reads the file again to show what was really saved.
 */
#pragma once

#include "platform/sim/SimAlerts.h"
#include "quicklayout/QLPageView.h"
#include "quicklayout/QuickLayoutFixture.h"
#include "support/LYTestFiles.h"
#include "ui/QYLabel.h"
#include "ui/QYSurface.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QPushButton>
#include <QStringList>
#include <memory>

// The quick layout on a stored document, started, with both pages built for
// a host window that stands in for the workspace window.
class QuickLayoutPageFixture : public QuickLayoutFixture {
  protected:
    void open(const QJsonObject &bindings = {}, const QJsonArray &storedRegions = {}) {
        LYWriteTestFile(
            storePath(),
            QJsonDocument(QJsonObject{{"version", 1}, {"bindings", bindings}, {"regions", storedRegions}})
                .toJson());
        quick = std::make_unique<LYQuickLayout>(storePath());
        // Set before start(), so that lines logged while starting are caught too. A second open()
        // adds to lines and does not clear it.
        quick->onDiagnostic = [this](const QString &line) { lines << line; };
        presets = static_cast<QLPageView *>(quick->viewForRegions(false, &host));
        regions = static_cast<QLPageView *>(quick->viewForRegions(true, &host));
        presets->setParent(&host);
        regions->setParent(&host);
        host.resize(900, 700);
        presets->resize(900, 600);
        regions->resize(900, 600);
        quick->start();
    }

    // The row cards of a page, top to bottom.
    static QList<QYSurface *> cards(QLPageView *page) {
        QList<QYSurface *> found;
        // Layout order is the order on screen. Spacers and plain labels, such as the empty page's
        // hint, fail the cast and are skipped.
        for (int i = 0; i < page->list()->layout()->count(); ++i)
            if (auto *card = qobject_cast<QYSurface *>(page->list()->layout()->itemAt(i)->widget()))
                found << card;
        return found;
    }
    static QStringList texts(QWidget *card) {
        QStringList found;
        for (QYLabel *label : card->findChildren<QYLabel *>())
            found << label->text();
        return found;
    }
    // A row's button titled so, or its key button.
    static QPushButton *button(QLPageView *page, const QString &id, const QString &title = QString()) {
        // A region's key button and its delete button share the id as object name, so only the
        // text tells them apart.
        for (QPushButton *button : page->list()->findChildren<QPushButton *>(id))
            if (title.isEmpty() ? button->text() != QStringLiteral("删除") : button->text() == title)
                return button;
        return nullptr;
    }
    static QJsonObject stored() { return QJsonDocument::fromJson(LYReadTestFile(storePath())).object(); }
    SimAlerts &alerts() { return desktop().alerts(); }

    // Declared before quick and so destroyed after it: the layout goes first, while its host still
    // exists.
    QWidget host;
    std::unique_ptr<LYQuickLayout> quick;
    QLPageView *presets = nullptr;
    QLPageView *regions = nullptr;
    QStringList lines;
};
