#include "layouts/QYGeometryWriter.h"

#include "base/Dispatch.h"
#include "base/LYNumberText.h"
#include "base/QLNumber.h"
#include "layouts/QYWindowCapture.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"

#include <QPointF>
#include <QSizeF>
#include <cmath>
#include <limits>

namespace {

constexpr int attempts = 3;
constexpr int pollsPerStep = 12;
constexpr double settleWait = 0.05;
constexpr double reachedWithin = 3.0;

Accessibility &ax() {
    return LYPlatform().accessibility();
}

double targetValue(const QJsonObject &rule, const char *key) {
    const QJsonValue value = rule.value(QLatin1String(key));
    return QLNumber(value) ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

bool near(double a, double b) {
    return std::abs(a - b) <= reachedWithin;
}

// Switches the application's enhanced user interface off for the write (it
// animates and fights frame changes), and on again afterwards.
class EnhancedInterfacePause {
  public:
    explicit EnhancedInterfacePause(qint32 pid) {
        if (pid < 1)
            return;
        application_ = ax().applicationElement(pid);
        // Bounded as the capture bounds it: an application that does not
        // answer in this time is not going to move its windows either.
        ax().setMessagingTimeout(application_, QYWindowCapture::applicationTimeout);
        const LYAXValueResult read = ax().copyAttributeValue(application_, "AXEnhancedUserInterface");
        if (read.error != LYAXErrorSuccess || !QLTrue(read.value))
            return;
        paused_ = ax().setAttributeValue(application_, "AXEnhancedUserInterface", false) == LYAXErrorSuccess;
    }
    ~EnhancedInterfacePause() {
        if (paused_)
            ax().setAttributeValue(application_, "AXEnhancedUserInterface", true);
    }
    EnhancedInterfacePause(const EnhancedInterfacePause &) = delete;
    EnhancedInterfacePause &operator=(const EnhancedInterfacePause &) = delete;

  private:
    LYAXElement application_;
    bool paused_ = false;
};

// One window's write: the target, what the window answered last, and whether
// it stopped answering.
class FrameWrite {
  public:
    FrameWrite(const LYAXElement &window, const QPointF &position, const QSizeF &size)
        : window_(window), position_(position), size_(size) {}

    // Size first, then position, each polled until it settles.
    bool attempt() {
        sizeError_ = ax().setAttributeValue(window_, "AXSize", size_);
        if (timedOut(sizeError_))
            return false;
        // The size gets time to settle; the position is written whether or not it did.
        poll([&] { return readSize(&sizeError_) && sizeReached(); });
        if (hung_)
            return false;
        positionError_ = ax().setAttributeValue(window_, "AXPosition", position_);
        if (timedOut(positionError_))
            return false;
        return poll([&] {
            const bool sizeRead = readSize(&positionError_);
            const bool positionRead = !hung_ && readPosition(&positionError_);
            return sizeRead && positionRead && sizeReached() && positionReached();
        });
    }

    // A window whose application stopped answering is not written again:
    // every further call would wait out its time-out as well.
    bool hung() const { return hung_; }

    QString failure() const {
        return QStringLiteral(
                   "系统未确认目标位置或尺寸（大小错误 %1，位置错误 %2；实际 %3,%4 / %5×%6；目标 %7,%8 / "
                   "%9×%10）")
            .arg(QString::number(sizeError_), QString::number(positionError_), whole(actualPosition_.x()),
                 whole(actualPosition_.y()), whole(actualSize_.width()), whole(actualSize_.height()),
                 whole(position_.x()), whole(position_.y()), whole(size_.width()))
            .arg(whole(size_.height()));
    }

  private:
    static QString whole(double value) { return LYFormatFixed(value, 0); }

    bool timedOut(int error) {
        if (error == LYAXErrorCannotComplete)
            hung_ = true;
        return hung_;
    }

    // Polls until done answers true, sleeping between polls; stops early when
    // the application hangs.
    template <typename Done> bool poll(Done done) {
        for (int poll = 0; poll < pollsPerStep; ++poll) {
            if (done())
                return true;
            if (hung_)
                return false;
            LYQueueSleep(settleWait);
        }
        return false;
    }

    // A read that times out is reported in the slot of the step it hit.
    bool readSize(int *stepError) {
        const LYAXValueResult read = ax().copyAttributeValue(window_, "AXSize");
        if (timedOut(read.error)) {
            *stepError = read.error;
            return false;
        }
        if (read.error != LYAXErrorSuccess || read.value.typeId() != QMetaType::QSizeF)
            return false;
        actualSize_ = read.value.toSizeF();
        return true;
    }

    bool readPosition(int *stepError) {
        const LYAXValueResult read = ax().copyAttributeValue(window_, "AXPosition");
        if (timedOut(read.error)) {
            *stepError = read.error;
            return false;
        }
        if (read.error != LYAXErrorSuccess || read.value.typeId() != QMetaType::QPointF)
            return false;
        actualPosition_ = read.value.toPointF();
        return true;
    }

    bool sizeReached() const {
        return near(actualSize_.width(), size_.width()) && near(actualSize_.height(), size_.height());
    }
    bool positionReached() const {
        return near(actualPosition_.x(), position_.x()) && near(actualPosition_.y(), position_.y());
    }

    LYAXElement window_;
    QPointF position_;
    QSizeF size_;
    int sizeError_ = LYAXErrorSuccess;
    int positionError_ = LYAXErrorSuccess;
    QPointF actualPosition_{0, 0};
    QSizeF actualSize_{0, 0};
    bool hung_ = false;
};

} // namespace

bool QYGeometryWriter::setGeometry(const LiveWindowRecord &record, const QJsonObject &rule,
                                   QString *failure) {
    const auto fail = [failure](const QString &text) {
        if (failure)
            *failure = text;
        return false;
    };
    const EnhancedInterfacePause pause(record.pid);
    if (record.element.isNull())
        return fail(QStringLiteral("窗口引用已失效"));
    const QPointF position(targetValue(rule, "x"), targetValue(rule, "y"));
    const QSizeF size(targetValue(rule, "width"), targetValue(rule, "height"));
    // A NaN compares false, so these also refuse values that are not numbers.
    if (!std::isfinite(position.x()) || !std::isfinite(position.y()) || !(size.width() > 0) ||
        !(size.height() > 0))
        return fail(QStringLiteral("保存的窗口尺寸无效"));

    FrameWrite write(record.element, position, size);
    for (int attempt = 0; attempt < attempts && !write.hung(); ++attempt)
        if (write.attempt())
            return true;
    return fail(write.failure());
}

bool QYSetGeometry(const LiveWindowRecord &record, const QJsonObject &rule, QString *failure) {
    return QYGeometryWriter::setGeometry(record, rule, failure);
}
