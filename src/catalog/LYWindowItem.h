#pragma once

#include "platform/LYAXElement.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <limits>
#include <memory>

class QWidget;

// The record of one window as every window feature sees it: the identity
// under which consumers select it (`key`), its owner, its geometry and state
// as read at scan time, the window-server row matched to it, and a thumbnail
// once a consumer stored one. Records delivered by a scan are the objects the
// catalog remembers, shared: consumers may set display fields (thumbnail,
// thumbnailUnavailable, frame) on them but never change `key`, `pid` or
// `axElement`, which the catalog reads later on its queue. A record whose
// identity is to change is a new record or a presentation copy.
struct LYWindowItem {
    // frontOrder of a record that no row was matched to: after every other.
    static constexpr qint64 UnmatchedFrontOrder = std::numeric_limits<qint64>::max();

    // A new record: `key` is a fresh UUID string, texts are empty, numbers 0,
    // flags off, references empty, the frame is zero, and frontOrder is
    // UnmatchedFrontOrder.
    LYWindowItem();
    // The same with a key known already (a remembered or an own window's key).
    explicit LYWindowItem(QString key);

    // A new record with everything of this one (the same key, icon,
    // Accessibility element and own window) except the thumbnail, which stays
    // empty and not marked unavailable.
    std::shared_ptr<LYWindowItem> presentationCopy() const;

    QString key;      // WindowItemKey
    QString bundleID; // "" when the application has none
    QString appName;
    QString title;
    qint32 pid = 0;
    quint32 windowID = 0;  // number of the matched row; 0 when none was matched one to one
    double launchTime = 0; // the application's launch, seconds since 1970
    QRectF frame;          // global, origin at the top left of the main display, y down
    bool minimized = false;
    bool hidden = false;   // the application is hidden
    bool onScreen = false; // as the matched row says; false when unmatched
    bool fullscreen = false;
    QImage icon;
    QImage thumbnail;
    bool thumbnailUnavailable = false;
    LYAXElement axElement; // other applications' windows only

    // Set by the catalog only.
    qint64 frontOrder = UnmatchedFrontOrder; // index of the matched row, front to back
    quint32 axWindowID = 0;                  // the element's exact window number; 0 when unknown
    bool captureAllowed = false;             // the matched row's sharing state is not 0
    QPointer<QWidget> localWindow;           // the program's own window, held weakly
};

using LYWindowItemRef = std::shared_ptr<LYWindowItem>;
using LYWindowItems = QList<LYWindowItemRef>;
