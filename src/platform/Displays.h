#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

// Window-server error numbers of the display calls, as the system reports
// them (they appear in user-visible texts).
inline constexpr int LYDisplayErrorSuccess = 0;
inline constexpr int LYDisplayErrorFailure = 1000;
inline constexpr int LYDisplayErrorIllegalArgument = 1001;
inline constexpr int LYDisplayErrorCannotComplete = 1004;
inline constexpr int LYDisplayErrorRangeCheck = 1007;

// Posted on LYNotificationCenter::defaultCenter(), on the main thread, after
// every change of the display arrangement, resolution, rotation, mirroring,
// main display or names. No user information.
inline const QString LYScreenParametersDidChangeNotification = QStringLiteral("LYScreenParametersDidChange");

// One screen of the interface toolkit: frames with the origin at the bottom
// left of the main display and y upwards.
struct LYScreen {
    QRectF frame;
    QRectF visibleFrame; // without the menu bar and the Dock
    QVariant number;     // the display number as the toolkit hands it over (may be malformed)
    QString localizedName;
    double backingScale = 1;
};

// A bottom-left frame of the interface (a screen's frame or visible frame) as
// a global top-left one, y down: the top is the upper edge of the first
// screen of `screens`.
QRectF LYTopLeftFrame(const QRectF &frame, const QList<LYScreen> &screens);

// How long a completed display configuration lasts.
enum class LYDisplayConfigureScope { ForApp, ForSession, Permanently };

// Displays as the window server and the toolkit see them. Display numbers are
// valid while the display stays connected. Queries are answered on any thread
// except screens(); an unknown display number gives the empty answer.
class Displays {
  public:
    virtual ~Displays() = default;

    // The active displays, main display first. Answers 0, or an error number
    // with the list left empty.
    virtual int activeDisplayList(QList<quint32> *displays) = 0;
    virtual quint32 mainDisplay() = 0; // 0 when there is no display

    // Upper-case UUID text; a null QString when the display has none.
    virtual QString uuid(quint32 display) = 0;
    // Global coordinates, origin at the top left of the main display, y down.
    virtual QRectF bounds(quint32 display) = 0;
    virtual double rotation(quint32 display) = 0; // degrees
    virtual bool isInMirrorSet(quint32 display) = 0;
    // The display this one mirrors, or 0.
    virtual quint32 mirrorsDisplay(quint32 display) = 0;

    // The toolkit's screens, the menu-bar (main) screen first; a display that
    // mirrors another has no screen of its own. Main thread only.
    virtual QList<LYScreen> screens() = 0;

    // A display-configuration transaction, on the main thread. Each step
    // answers 0 or an error number; a refused step leaves the arrangement as
    // it was, and the caller cancels. Completing applies every origin at once.
    virtual int beginConfiguration(quint64 *transaction) = 0;
    virtual int configureOrigin(quint64 transaction, quint32 display, qint32 x, qint32 y) = 0;
    virtual int cancelConfiguration(quint64 transaction) = 0;
    virtual int completeConfiguration(quint64 transaction, LYDisplayConfigureScope scope) = 0;
};
