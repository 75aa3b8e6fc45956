// What finishing a 2,000-page PDF costs: after the pages are drawn, the file is opened with qpdf
// to check that it is whole, and its ToUnicode maps are corrected (PdfTextRepair).
//
// Usage: bench_pdf_check [--pages N]
#include "printing/QtPrinterDevice.h"
#include "typesetting/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace corvane;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--pages"));
    const int pages = at > 0 && at + 1 < args.size() ? qMax(1, args.at(at + 1).toInt()) : 2000;

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("batch.pdf"));
    double drawSeconds = 0;
    double finishSeconds = 0;
    for (int run = 0; run < 3; ++run) {
        const std::unique_ptr<QtPrinterDevice> device = QtPrinterDevice::pdfFile(pdf);
        QElapsedTimer timer;
        timer.start();
        QPainter* painter = device->beginJob(QStringLiteral("bench"));
        // 大 and 立 are written into the text as radicals and corrected afterwards.
        painter->setFont(QFont(QStringLiteral("宋体"), 12));
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                painter = device->newSheet();
            painter->drawText(200, 300, QStringLiteral("大立一 上海市人民路%1号 张先生 13912345678").arg(page));
        }
        const qint64 drawn = timer.nsecsElapsed();
        device->endJob();
        const double finish = (timer.nsecsElapsed() - drawn) / 1e9;
        drawSeconds = run == 0 ? drawn / 1e9 : qMin(drawSeconds, drawn / 1e9);
        finishSeconds = run == 0 ? finish : qMin(finishSeconds, finish);
    }
    std::printf("pdf check: %d pages drawn in %.2f s; checked whole with qpdf and text corrected in %.3f s "
                "(best of 3 each), %.1f MB file\n",
                pages, drawSeconds, finishSeconds, QFileInfo(pdf).size() / 1048576.0);
    return 0;
}
