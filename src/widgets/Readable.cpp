/*
 * Computes the relative luminance and contrast ratio of colours, and uses them to choose between a
 * fixed colour and a palette fallback.
 */
#include "widgets/Readable.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor& c) {
  // Linearises each sRGB channel before weighting it.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The +0.05 keeps the ratio finite for black; black on white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background, const QColor& fallback) {
  return ContrastRatio(wanted, background) >= 3.0 ? wanted : fallback;
}

QColor GroundFor(const QColor& fixed, const QPalette& palette) {
  return ContrastRatio(palette.color(QPalette::WindowText), fixed) >= 4.5 ? fixed : palette.color(QPalette::Window);
}

bool IsDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }
