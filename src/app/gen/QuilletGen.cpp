// Build-time helper for the installed tree:
//   quillet_gen man VERSION DATE OUT       the manual page, from the verb table
//   quillet_gen completion OUT             the bash completion, from the verb table
//   quillet_gen icon SVG SIZE OUT          the application icon as a SIZE x SIZE PNG
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/CliDocs.h"

namespace {

bool WriteText(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "quillet_gen: cannot write %s\n", path);
  return static_cast<bool>(out);
}

int RenderIcon(int argc, char** argv) {
  const int size = std::atoi(argv[3]);
  if (size < 8 || size > 1024) return 2;
  // no display is needed to draw into an image
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[2]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "quillet_gen: cannot read %s\n", argv[2]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  svg.render(&p, QRectF(0, 0, size, size));
  p.end();
  if (!image.save(QString::fromLocal8Bit(argv[4]), "PNG")) {
    std::fprintf(stderr, "quillet_gen: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "man" && argc == 5) return WriteText(argv[4], CliManPage(argv[2], argv[3])) ? 0 : 1;
  if (what == "completion" && argc == 3) return WriteText(argv[2], CliBashCompletion()) ? 0 : 1;
  if (what == "icon" && argc == 5) return RenderIcon(argc, argv);
  std::fprintf(stderr, "usage: quillet_gen man VERSION DATE OUT | completion OUT | icon SVG SIZE OUT\n");
  return 2;
}
