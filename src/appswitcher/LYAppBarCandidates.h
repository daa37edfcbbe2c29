#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <optional>
#include <vector>

// The candidates as the app bar's key path reads them: the list, and for each
// page of 20 a table from key code to the first entry of that page whose key
// (LYKeyForEntry in the mode) is the key's name. Made once when the list or
// the mode changes, so that a key press is one table lookup that copies
// nothing. Immutable, so the cached list and the one a chord froze can share
// it.
class LYAppBarCandidates {
  public:
    LYAppBarCandidates() = default;
    LYAppBarCandidates(const QJsonArray &entries, int mode);

    const QJsonArray &entries() const { return entries_; }
    // The index within page of the entry that keyCode chooses; none for a key
    // code without a name, a name no entry of the page carries, or a page
    // beyond the list (a negative page reads as 0).
    std::optional<qsizetype> indexForKeyCode(qint64 page, quint16 keyCode) const;
    // Entry index of page; index must lie within the page.
    QJsonObject entry(qint64 page, qsizetype index) const;

  private:
    // Every key code of the 36 keys is below this.
    static constexpr quint16 CodeLimit = 64;
    using PageKeys = std::array<qint8, CodeLimit>; // -1: no entry

    QJsonArray entries_;
    std::vector<PageKeys> pages_;
};
