/*
 * Turns a callback-driven transfer into one blocking call for a cover. The client reports to a
 * delegate that gathers bytes and a verdict, and the waiting caller reads both only after the
 * finish signal.
 */
#include "dockpreview/LYMediaArtworkDownload.h"

#include "dockpreview/LYMediaArtwork.h"
#include "platform/Platform.h"

namespace {

constexpr double LYMediaDownloadTimeout = 2;
constexpr double LYMediaDownloadWait = 2.3;

} // namespace

LYMediaArtworkDownload::LYMediaArtworkDownload(LYMediaCurrent current) : current_(std::move(current)) {}

bool LYMediaArtworkDownload::allowed() const {
    return LYMediaSessionAllowed() && (!current_ || current_());
}

bool LYMediaArtworkDownload::didReceiveResponse(const QUrl &url, std::optional<int> status,
                                                qint64 expectedLength) {
    // A missing status is accepted, and so is a negative length, so the running count in
    // didReceiveData is what bounds such a transfer.
    valid_ = allowed() && LYMediaArtworkURL(url) && (!status || *status == 200) &&
             expectedLength <= LYMediaArtworkMaximumBytes;
    return valid_;
}

bool LYMediaArtworkDownload::willRedirect(const QUrl &to) {
    return allowed() && LYMediaArtworkURL(to);
}

bool LYMediaArtworkDownload::didReceiveData(const QByteArray &bytes) {
    // The sum is tested before appending, so the buffer never grows past the limit.
    if (!allowed() || bytes_.size() + bytes.size() > LYMediaArtworkMaximumBytes) {
        valid_ = false;
        return false;
    }
    bytes_.append(bytes);
    return true;
}

void LYMediaArtworkDownload::didComplete(const std::optional<QString> &error) {
    // An error after a good response voids the bytes received so far.
    if (error)
        valid_ = false;
    finished.signal();
}

std::optional<QImage> LYMediaDownloadArtwork(const QUrl &url, const LYMediaCurrent &current) {
    auto download = std::make_shared<LYMediaArtworkDownload>(current);
    const std::shared_ptr<LYHttpTask> task =
        LYPlatform().http().get(url, {LYMediaDownloadTimeout, LYMediaDownloadTimeout}, download);
    std::optional<QImage> picture;
    // The wait is 0.3 seconds longer than the request timeout, leaving time for the client's own
    // timeout to arrive. It must stay first in the condition: after a failed wait the delegate may
    // still be changing.
    if (download->finished.wait(LYMediaDownloadWait) && download->valid() && LYMediaSessionAllowed() &&
        current())
        picture = LYMediaDecodeArtwork(download->bytes());
    task->cancel();
    return picture;
}
