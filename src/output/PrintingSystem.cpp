#include "output/PrintingSystem.h"

#include "core/Error.h"
#include "output/QtPrintingSystem.h"

namespace corvane {

PrintingSystem& PrintingSystem::builtIn()
{
    static QtPrintingSystem real;
    return real;
}

std::unique_ptr<PrinterDevice> NoPrintingSystem::openPrinter(int index)
{
    throw Error(QStringLiteral("没有安装打印机（第 %1 台打印机不存在）").arg(index + 1));
}

std::unique_ptr<PrinterDevice> NoPrintingSystem::openPdfFile(const QString& fileName)
{
    throw Error(QStringLiteral("不打印，不写文件“%1”").arg(fileName));
}

}
