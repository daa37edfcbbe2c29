/*
 * Checks the labels QYText makes: their defaults, plain text handling, truncation and colours.
 * Colours are checked both as the label resolves them and as they are painted, because a role has
 * to be looked up again whenever the palette around the label changes, while a fixed colour stays.
 */
#include "UiFixture.h"
#include "ui/QYColor.h"
#include "ui/QYLabel.h"
#include "ui/QYText.h"

namespace {

using TextTest = UiTest;

QColor textColour(const QYLabel &label) {
    return label.resolvedTextColor();
}

TEST_F(TextTest, LabelDefaultsAndArguments) {
    // The label comes without a parent, so the test owns it until it is given one.
    std::unique_ptr<QYLabel> empty(QYText(QString(), std::nullopt, 13, QFont::Normal));
    EXPECT_TRUE(empty->text().isEmpty());
    EXPECT_EQ(textColour(*empty), lightPalette().color(QPalette::WindowText));
    EXPECT_EQ(empty->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_FALSE(empty->autoFillBackground());

    std::unique_ptr<QYLabel> title(QYText("运行记录", QYColorRole::SecondaryLabel, 26, QFont::DemiBold));
    EXPECT_EQ(title->text(), "运行记录");
    EXPECT_EQ(title->font().pixelSize(), 26);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(textColour(*title), QYColor(QYColorRole::SecondaryLabel).resolve(lightPalette()));
    EXPECT_NE(textColour(*title), textColour(*empty));
}

TEST_F(TextTest, TextFromOtherProgramsStaysPlain) {
    // Holds a tag, an entity and a placeholder, each of which would change if the text were
    // interpreted.
    std::unique_ptr<QYLabel> label(QYText("<b>Safari</b> &amp; %2", std::nullopt, 13, QFont::Medium));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>Safari</b> &amp; %2");
}

TEST_F(TextTest, TruncatesAtTheTailInsteadOfClippingAndKeepsTheFullText) {
    const QString longText = "窗口布局窗口布局窗口布局窗口布局";
    std::unique_ptr<QYLabel> label(QYText(longText, std::nullopt, 13, QFont::Normal));
    // Sixteen full-width characters at 13 pixels need about 208, far more than 80.
    label->resize(80, 20);
    const QImage truncated = snapshot(*label);
    // Builds the expected picture by shortening the text by hand with the label's own font
    // metrics; both snapshots then have to match pixel for pixel.
    label->setText(label->fontMetrics().elidedText(longText, Qt::ElideRight, 80));
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(truncated, snapshot(*label));
    label->setText(longText);
    EXPECT_EQ(label->text(), longText);
}

// The colour a label paints: a solid square glyph fills the label's centre.
QColor paintedCentre(QWidget &host, const QYLabel &label) {
    // The geometry is relative to the label's parent, which works for the host's snapshot because
    // that parent sits at 0, 0 in it.
    return pixel(snapshot(host), label.geometry().center().x(), label.geometry().center().y());
}

TEST_F(TextTest, PaintedColourFollowsAppearanceAndTheParentPalette) {
    auto window = host(QSize(120, 80));
    auto *part = new QWidget(window.get());
    part->setGeometry(0, 0, 120, 80);
    auto *secondary = QYText(QString(QChar(0x2588)), QYColorRole::SecondaryLabel, 60, QFont::Normal);
    auto *fixed = QYText(QString(QChar(0x2588)), QColor(1, 2, 3), 60, QFont::Normal);
    secondary->setParent(part);
    fixed->setParent(part);
    secondary->setGeometry(0, 0, 60, 80);
    fixed->setGeometry(60, 0, 60, 80);
    secondary->setAlignment(Qt::AlignCenter);
    fixed->setAlignment(Qt::AlignCenter);
    const QColor background(hostBackground);

    const auto expected = [&](const QPalette &palette) {
        // The snapshot shows the text colour blended with what lies behind it, so the expected
        // colour is laid over the background too.
        return over(QYColor(QYColorRole::SecondaryLabel).resolve(palette), background);
    };
    EXPECT_TRUE(near(paintedCentre(*window, *secondary), expected(lightPalette())));

    switchAppearance(darkPalette());
    EXPECT_TRUE(near(paintedCentre(*window, *secondary), expected(darkPalette())));
    EXPECT_TRUE(near(paintedCentre(*window, *fixed), QColor(1, 2, 3)));

    // A label in a part of the window with its own palette resolves against it.
    QPalette tinted = darkPalette();
    tinted.setColor(QPalette::WindowText, QColor(0, 200, 0));
    // Keeps the window colour equal to the background that the expected colour is blended over.
    tinted.setColor(QPalette::Window, QColor(hostBackground));
    part->setPalette(tinted);
    EXPECT_TRUE(near(paintedCentre(*window, *secondary), expected(tinted)));
    // The label role resolves to the palette's WindowText, here the green set on the part and not
    // the application's colour.
    secondary->setTextColor(QYColorRole::Label);
    EXPECT_TRUE(near(paintedCentre(*window, *secondary), QColor(0, 200, 0)));
}

} // namespace
