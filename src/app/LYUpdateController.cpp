/*
 * Validates the update settings, runs the framework's updater and turns what it reports into one
 * status line. start() creates the updater only when the settings show no problem, and available_
 * turns true only once the updater has started; the queries and the user's check test available_
 * before they touch controller_. A check started by the user and the framework's own question in
 * mayPerformUpdateCheck() pass the same canProceed gate. After construction, new status text goes
 * through setUpdateStatus(), which stores it before onChange runs, so a listener reads the current
 * text.
 */
#include "app/LYUpdateController.h"

#include "base/LYDateText.h"
#include "base/QLNumber.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QDebug>
#include <QUrl>
#include <QVariant>

namespace {

const QString NotCheckedYet = QStringLiteral("尚未检查更新");
// Also a marker: didFinishUpdateCycle() compares the status with it to learn whether a result has
// replaced it during the cycle.
const QString Checking = QStringLiteral("正在检查更新…");

// Tests the stored type because toString() would also turn a number into text; a missing key gives
// an invalid QVariant and fails here too.
bool isString(const QVariant &value) {
    return value.metaType().id() == QMetaType::QString;
}

bool feedAddressIsSafe(const QString &text) {
    // Strict mode makes malformed text invalid instead of letting QUrl repair it.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && !url.authority().contains(QLatin1Char('@')) && !url.hasFragment();
}

// The padded standard form only: anything else decodes to nothing.
bool isBase64Of32Bytes(const QString &text) {
    const QByteArray latin = text.toLatin1();
    // Characters outside Latin-1 do not survive toLatin1(), so the round trip differs and the text
    // is refused. Padded Base64 comes in groups of four: 32 bytes take 44 characters, the last one
    // "=".
    if (QString::fromLatin1(latin) != text || latin.size() % 4 != 0)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    // The result tests false when decoding was aborted. 44 characters with one "=" give 11 × 3 − 1
    // = 32 bytes; with two "=" they give 31 and are refused.
    return decoded && decoded.decoded.size() == 32;
}

} // namespace

// Returns the first problem found, so the order decides the message: a missing or empty feed
// counts as not configured yet, a feed that is present but unacceptable as wrong.
std::optional<QString> LYUpdateConfigurationIssue(const QVariantMap &information, bool enabled) {
    if (!enabled)
        return QStringLiteral("此构建未启用在线更新。");
    const QVariant feed = information.value(LYUpdateFeedURLKey);
    if (!isString(feed) || feed.toString().isEmpty())
        return QStringLiteral("更新服务尚未配置，请稍后再试。");
    if (!feedAddressIsSafe(feed.toString()))
        return QStringLiteral("更新地址配置有误，请联系开发者。");
    const QVariant key = information.value(LYUpdatePublicKeyKey);
    if (!isString(key) || !isBase64Of32Bytes(key.toString()) ||
        !QLTrue(information.value(LYUpdateVerifyBeforeExtractionKey)) ||
        !QLTrue(information.value(LYUpdateRequireSignedFeedKey)))
        return QStringLiteral("更新签名配置有误，请联系开发者。");
    return std::nullopt;
}

LYUpdateController::LYUpdateController(bool enabled)
    : enabled_(enabled), information_(LYPlatform().bundle().infoDictionary()) {
    statusText_ = LYUpdateConfigurationIssue(information_, enabled_).value_or(NotCheckedYet);
}

LYUpdateController::~LYUpdateController() {
    // observing_ is true only when controller_ exists and holds the callback that captures this
    // object.
    if (observing_)
        controller_->onPropertiesChanged = nullptr;
}

void LYUpdateController::start() {
    if (started_)
        return;
    // Set before the outcome is known: a start that fails is not tried again in this run, and its
    // message asks for a relaunch.
    started_ = true;
    if (const auto issue = LYUpdateConfigurationIssue(information_, enabled_)) {
        setUpdateStatus(*issue);
        return;
    }
    controller_ = LYPlatform().updates().createUpdater(*this);
    LYError error;
    if (!controller_->start(&error)) {
        controller_.reset();
        setUpdateStatus(QStringLiteral("更新服务未能启动，请重新打开岚页后再试。"));
        qWarning().noquote() << QStringLiteral("岚页更新初始化失败：%1").arg(error.description);
        return;
    }
    // Comes before the status is published, so a listener that queries the controller from
    // onChange already finds it available.
    available_ = true;
    controller_->onPropertiesChanged = [this] { notifyChange(); };
    observing_ = true;
    setUpdateStatus(lastCheckStatus());
}

QString LYUpdateController::lastCheckStatus() const {
    // Needs controller_, so it is called only after the updater has started.
    const std::optional<double> last = controller_->lastUpdateCheckDate();
    if (!last)
        return NotCheckedYet;
    return QStringLiteral("上次检查：%1").arg(LYDateText(*last, LYDateStyle::Short, LYDateStyle::Short));
}

void LYUpdateController::checkForUpdates() {
    if (!canCheckForUpdates())
        return;
    if (canProceed && !canProceed()) {
        setUpdateStatus(QStringLiteral("请等待当前操作完成，再检查更新。"));
        return;
    }
    // Set before the call, so a result reported from within it replaces this text and is not
    // overwritten by it.
    setUpdateStatus(Checking);
    controller_->checkForUpdates();
}

bool LYUpdateController::canCheckForUpdates() const {
    // The short circuit matters: controller_ is null until start() succeeds.
    return available_ && controller_->canCheckForUpdates();
}

bool LYUpdateController::automaticallyChecksForUpdates() const {
    return available_ && controller_->automaticallyChecksForUpdates();
}

void LYUpdateController::setAutomaticallyChecksForUpdates(bool on) {
    if (available_)
        controller_->setAutomaticallyChecksForUpdates(on);
}

void LYUpdateController::setUpdateStatus(const QString &text) {
    statusText_ = text;
    notifyChange();
}

void LYUpdateController::notifyChange() {
    if (onChange)
        onChange();
}

QString LYUpdateController::feedURLString() {
    return information_.value(LYUpdateFeedURLKey).toString();
}

QStringList LYUpdateController::feedParameters() {
    // Nothing about this computer goes with the feed request.
    return {};
}

bool LYUpdateController::mayPerformUpdateCheck(LYError *error) {
    if (!canProceed || canProceed())
        return true;
    return LYFail(error, QStringLiteral("local.lanye.updates"), 1,
                  QStringLiteral("请等待当前操作完成后再检查更新。"));
}

void LYUpdateController::didFindValidUpdate(const QString &displayVersion) {
    setUpdateStatus(QStringLiteral("发现新版本 %1").arg(displayVersion));
}

void LYUpdateController::didNotFindUpdate(int reason) {
    setUpdateStatus(reason == LYUpdateNotFoundLatestVersion ? QStringLiteral("当前已是最新版本")
                                                            : QStringLiteral("暂无适用于此 Mac 的新版本"));
}

void LYUpdateController::willInstallUpdate() {
    setUpdateStatus(QStringLiteral("正在安装更新，完成后将重新打开岚页…"));
}

void LYUpdateController::didFinishUpdateCycle(std::optional<int> errorCode) {
    // A cancelled or refused check keeps its text and only notifies. Without an error, a status
    // still equal to Checking means that no result was reported, so a closing text replaces it; a
    // "new version" text set earlier in the cycle stays.
    if (errorCode && *errorCode != LYUpdateErrorCancelled && *errorCode != LYUpdateErrorCheckRefused)
        setUpdateStatus(QStringLiteral("检查或下载失败，请检查网络后重试。"));
    else if (!errorCode && statusText_ == Checking)
        setUpdateStatus(QStringLiteral("本次检查已结束"));
    else
        notifyChange();
}
