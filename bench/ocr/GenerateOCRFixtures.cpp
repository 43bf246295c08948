// Writes the recognition fixtures into the folder given as the only argument.
#include "OCRFixtures.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const auto fixtures = OCRFixtures::generate();
    if (!OCRFixtures::write(fixtures, QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not write the fixtures\n");
        return 1;
    }
    std::printf("%lld fixtures in %s\n", qlonglong(fixtures.size()), argv[1]);
    return 0;
}
