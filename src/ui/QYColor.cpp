/*
 * Turns a colour choice into a concrete QColor for one palette. A fixed colour passes through
 * unchanged; a role becomes a palette entry, a faded or blended form of such entries, or one of
 * two constants picked by whether the palette is dark. Nothing is cached, so a result holds only
 * for the palette passed in.
 */
#include "ui/QYColor.h"

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// The named system hues keep their usual light and dark variants.
QColor hue(const QPalette &palette, QColor light, QColor dark) {
    return QYIsDark(palette) ? dark : light;
}

} // namespace

QColor QYColor::resolve(const QPalette &palette) const {
    if (!role_)
        return fixed_;
    const QColor label = palette.color(QPalette::WindowText);
    switch (*role_) {
    case QYColorRole::Label:
        return label;
    case QYColorRole::ControlText:
        return palette.color(QPalette::ButtonText);
    case QYColorRole::SecondaryLabel:
        // Replaces the label's own alpha rather than scaling it, so what lies behind the text
        // shows through.
        return withAlpha(label, 0.55);
    case QYColorRole::TertiaryLabel:
        return withAlpha(label, 0.3);
    case QYColorRole::Text:
        return palette.color(QPalette::Text);
    case QYColorRole::TextBackground:
    case QYColorRole::ControlBackground:
        return palette.color(QPalette::Base);
    case QYColorRole::WindowBackground:
        return palette.color(QPalette::Window);
    // With a white base and a black label each channel becomes 1 + (0 - 1) * 0.15 = 0.85, a light
    // grey.
    case QYColorRole::Separator:
        // Opaque, so lines and outlines look the same on any background.
        return QYBlend(palette.color(QPalette::Base), label, 0.15);
    case QYColorRole::Accent:
        return palette.color(QPalette::Highlight);
    case QYColorRole::UnemphasizedSelectedContentBackground:
        // A neutral grey a step away from the content background in either appearance.
        return QYBlend(palette.color(QPalette::Base), label, 0.14);
    case QYColorRole::AlternateSelectedControlText:
        return palette.color(QPalette::HighlightedText);
    case QYColorRole::SystemBlue:
        return hue(palette, QColor(0, 122, 255), QColor(10, 132, 255));
    case QYColorRole::SystemGreen:
        return hue(palette, QColor(52, 199, 89), QColor(48, 209, 88));
    case QYColorRole::SystemOrange:
        return hue(palette, QColor(255, 149, 0), QColor(255, 159, 10));
    case QYColorRole::SystemRed:
        return hue(palette, QColor(255, 59, 48), QColor(255, 69, 58));
    }
    // The switch has no default and covers the whole enum, so only a value outside it gets here.
    return label;
}

QColor QYBlend(const QColor &from, const QColor &to, double fraction) {
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

bool QYIsDark(const QPalette &palette) {
    // Compares the two instead of testing against a threshold; equal lightness counts as light.
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}
