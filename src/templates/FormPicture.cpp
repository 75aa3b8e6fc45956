/*
 * Loads a template's form picture as an image. Templates with a resource path read that JPEG and
 * decode it through libjpeg into RGB888; the others pass their picture bytes to Qt's own image
 * loading. A libjpeg error jumps back into decodeInto, which destroys the decompressor and reports
 * failure, so a bad or missing file gives a null image.
 */
#include "templates/FormPicture.h"

#include "templates/ShopTemplate.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace corvane {

namespace {

// libjpeg's default error handler ends the process; jump back out instead.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

void onJpegMessage(j_common_ptr)
{}

}

namespace {

// The caller owns `image`, so its value is well defined after a jump back here.
bool decodeInto(const QByteArray& data, QImage& image)
{
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.output_message = onJpegMessage;
    // Armed before any libjpeg call that can fail; an error later jumps back here with a nonzero
    // value.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Each output scanline is read straight into the matching image row, which fits because RGB
    // output has three bytes per pixel, as Format_RGB888 does.
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}

QImage decodeJpeg(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QImage image;
    if (!decodeInto(data, image))
        return {};
    return image;
}

QImage formPicture(const WaybillTemplate& waybillTemplate)
{
    // Without a resource the bytes may be JPEG or PNG, so Qt's format detection decodes them.
    if (waybillTemplate.pictureResource.isEmpty())
        return QImage::fromData(waybillPictureBytes(waybillTemplate));
    QFile file(waybillTemplate.pictureResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeJpeg(file.readAll());
}

}
