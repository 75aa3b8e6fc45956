/*
 * Builds the banner line's text and font, and sizes the label by measuring that text with that
 * font's metrics, so changing either changes the label's size.
 */
#include "templates/BannerLabel.h"

#include <QFontMetrics>

namespace corvane {

QString productWebAddress()
{
    return QStringLiteral("www.corvane.com");
}

QString bannerText()
{
    return QStringLiteral("Corvane快递单打印软件(") + productWebAddress() + QLatin1Char(')');
}

QFont bannerFont()
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

TemplateSize bannerLabelSize()
{
    const QFontMetrics metrics(bannerFont());
    return {TemplatePixels(metrics.horizontalAdvance(bannerText())), TemplatePixels(metrics.height())};
}

}
