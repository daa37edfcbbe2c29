/*
 * Measures header sections in the header's regular font and swaps such headers into a table in
 * place of its standard ones. The swap has to come before the columns, because sections are
 * measured as soon as they exist.
 */
#include "ui/QYTableHeader.h"

#include <QIcon>
#include <QStyleOptionHeader>
#include <QTableWidget>

QYTableHeader::QYTableHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent) {}

QSize QYTableHeader::sectionSizeFromContents(int logicalIndex) const {
    if (!model())
        return {};
    QStyleOptionHeader option;
    // Fills in the header's own font metrics, which the style then uses to measure the text.
    initStyleOption(&option);
    option.section = logicalIndex;
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    option.icon = model()->headerData(logicalIndex, orientation(), Qt::DecorationRole).value<QIcon>();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

void QYUseTableHeaders(QTableWidget *table, int columns) {
    // Has to run before each setter below, since the table deletes the header it replaces.
    const auto inherit = [table](QHeaderView *header, const QHeaderView *standard) {
        header->setHighlightSections(standard->highlightSections());
        header->setSectionsClickable(standard->sectionsClickable());
        header->setDefaultAlignment(standard->defaultAlignment());
    };
    auto *horizontal = new QYTableHeader(Qt::Horizontal, table);
    inherit(horizontal, table->horizontalHeader());
    table->setHorizontalHeader(horizontal);
    auto *vertical = new QYTableHeader(Qt::Vertical, table);
    inherit(vertical, table->verticalHeader());
    table->setVerticalHeader(vertical);
    table->setColumnCount(columns);
}
