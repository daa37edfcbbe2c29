#pragma once

#include <QHeaderView>

class QTableWidget;

// A table header that measures its sections in the font it draws them in.
// Qt measures every section in bold, ready to highlight it; bold and regular
// text of the installed families are equally tall and the program's tables
// fix or stretch their columns, so nothing moves, while bold text nobody sees
// no longer costs two font engines (Latin and Chinese) at every start.
class QYTableHeader : public QHeaderView {
  public:
    explicit QYTableHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

  protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// Gives table (made without columns: a header measures its sections as soon
// as it has some) headers of this kind, then its columns.
void QYUseTableHeaders(QTableWidget *table, int columns);
