#pragma once

#include "base/Dispatch.h"
#include "dockpreview/LYMediaSession.h"
#include "platform/HttpClient.h"

#include <QImage>
#include <atomic>

// The delegate of one cover download. Each callback first asks whether the
// transfer is still allowed (the media gate is open and the read is current);
// the transfer goes on only for a 200 response from an address the artwork
// rule accepts, announcing and delivering at most 2 MiB; redirects are
// followed only to such addresses. `finished` is signalled once, when the
// transfer ends. Callbacks come on the client's thread; the read queue reads
// valid() and bytes() only after `finished`.
class LYMediaArtworkDownload : public LYHttpDelegate {
  public:
    explicit LYMediaArtworkDownload(LYMediaCurrent current);

    bool didReceiveResponse(const QUrl &url, std::optional<int> status, qint64 expectedLength) override;
    bool willRedirect(const QUrl &to) override;
    bool didReceiveData(const QByteArray &bytes) override;
    void didComplete(const std::optional<QString> &error) override;

    bool valid() const { return valid_; }
    const QByteArray &bytes() const { return bytes_; }

    LYSemaphore finished{0};

  private:
    bool allowed() const;

    const LYMediaCurrent current_;
    std::atomic<bool> valid_ = false;
    QByteArray bytes_;
};

// Downloads the cover at url within 2 seconds per request and resource,
// waiting at most 2.3 seconds on the read queue, and decodes it; nothing on
// any failure. The transfer is cancelled in every case.
std::optional<QImage> LYMediaDownloadArtwork(const QUrl &url, const LYMediaCurrent &current);
