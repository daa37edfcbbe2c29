#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QTableWidget>
#include <functional>

class QComboBox;

// The settings page's application table: one 54-point row per entry with the
// application's icon and name, its key pop-up and its direct-shortcut
// modifier pop-up. Each pop-up carries the entry's bundle identifier in its
// "bundleID" property and each item the key (a text) or the modifier flags
// it stands for. Cells are built anew on every reload; an application's icon
// is asked of the workspace once while it stays in the table.
class LYApplicationTable : public QTableWidget {
    Q_OBJECT
  public:
    static constexpr int RowHeight = 54;
    // The modifier choices, in their order; 0 is "app bar only".
    static const QList<quint64> &modifierChoices();

    LYApplicationTable();

    // Shows entries as mode lists them; in the automatic modes keys fixed in
    // overrides (bundle identifier -> key) are marked as such.
    void reload(const QJsonArray &entries, int mode, const QJsonObject &overrides);

    // -1 when no row is selected.
    int selectedRow() const;
    QComboBox *keyPopup(int row) const;
    QComboBox *modifiersPopup(int row) const;

    // The user chose an item of a row's pop-up (the sender is passed).
    std::function<void(QComboBox *popup)> onKeyChanged;
    std::function<void(QComboBox *popup)> onModifiersChanged;
    std::function<void()> onSelectionChanged;

  private:
    QPixmap icon(const QJsonObject &entry) const;
    QWidget *nameCell(const QJsonObject &entry, const QPixmap &icon) const;
    QComboBox *keyCell(const QJsonObject &entry, int row, int mode, const QJsonObject &overrides);
    QComboBox *modifiersCell(const QJsonObject &entry, int mode);
    // Widens a pop-up column, and all its pop-ups, to its widest pop-up.
    void fitColumn(int column);

    // The icons of the rows shown, by path.
    QHash<QString, QPixmap> icons_;
};
