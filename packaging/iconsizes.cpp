// Build tool: writes the brand image at the sizes a launcher asks for, as
// OUTPUT/NxN/apps/NAME.png for each N, so the icon theme never scales a 256-pixel image down to
// 16 pixels at run time.
//
//   plotmere-icon-sizes SOURCE.png OUTPUT NAME N...
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: plotmere-icon-sizes SOURCE.png OUTPUT NAME N...\n", stderr);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "plotmere-icon-sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > source.width() || size > source.height()) {
            std::fprintf(stderr, "plotmere-icon-sizes: %s is not a size up to the source's\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(output).arg(size);
        const QImage scaled = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                  .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        if (!QDir().mkpath(folder) ||
            !scaled.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "plotmere-icon-sizes: cannot write the %d-pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
