#include <QImage>
#include <QPainter>

#ifdef QT_WIDGETS_LIB
#error "the page engine is compiled with Qt Widgets"
#endif
