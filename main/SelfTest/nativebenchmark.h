#pragma once
// The benchmark run: a 50,000-file fixture ("Wide folder" with 20,000 files, and 150 folders of
// 200 files, every file 512 bytes) scanned through a real model, then the wide folder zoomed
// into and the map laid out twelve times. Prints the fixture line, the figures, the scanner's
// status line, what the figures include, then the further figures. Needs a QApplication; never shows a
// window.

#include <QString>
#include <vector>

class NativeBenchmark {
public:
    // Raises CheckFailure (or the fixture's file-system error) on failure.
    static void run();

    // The sample at index count / 2 of the sorted samples (the upper middle one); 0 when empty.
    static double median(std::vector<double> samples);
    // The figures line, whose format scripts rely on, so it never changes: "scan_to_map_s=%.3f
    // wide_zoom_ms=%.2f layout_decode_median_ms=%.2f layout_decode_max_ms=%.2f".
    static QString figuresLine(double scanToMapSeconds, double wideZoomMs, double medianMs, double maxMs);
    // Figures added since, on a line of their own after the others: "first_frame_ms=%.2f".
    static QString furtherFiguresLine(double firstFrameMs);
    // "Owned <type> fixture: 50,000 files; 20,000 immediate entries in one folder."
    static QString fixtureLine(const QString& fileSystemType);
};
