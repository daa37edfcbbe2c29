#pragma once

#include "app/QYFeatureSet.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

// Answers shortcut conflicts across features: the asking feature's editor
// hands over the combination it wants (virtual key code, Carbon modifiers) and
// the other features are asked in a fixed order; the first text wins. A
// feature is never asked about its own combinations. Main thread only.
class QYConflictChain {
  public:
    using Answer = std::optional<QString>;
    // The layouts store's settings, read at the moment of the question.
    using Settings = std::function<const QJsonObject &()>;

    QYConflictChain(const QYFeatureSet &features, Settings settings)
        : features_(features), settings_(std::move(settings)) {}

    Answer forQuickLayout(quint32 keyCode, quint32 modifiers) const;
    Answer forGeneralSettings(quint32 keyCode, quint32 modifiers) const;
    Answer forAppSwitcher(quint32 keyCode, quint32 modifiers) const;
    Answer forWindowSwitcher(quint32 keyCode, quint32 modifiers) const;

    // The quick layout's bindings, then the layout hot keys.
    Answer layoutShortcutConflict(quint32 keyCode, quint32 modifiers) const;
    // The layout hot keys of the store's "hotkeys" map, walked by action name.
    Answer legacyLayoutShortcutConflict(quint32 keyCode, quint32 modifiers) const;

  private:
    static Answer ask(LYFeatureController *feature, quint32 keyCode, quint32 modifiers);

    const QYFeatureSet &features_;
    Settings settings_;
};
