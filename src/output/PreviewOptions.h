#pragma once

namespace corvane {

enum class PreviewZoom { FitPage, FitWidth, Zoom100 };

// The report page's options for its preview window.
struct PreviewOptions {
    PreviewZoom initialZoom = PreviewZoom::FitPage;
    bool maximized = false;   // normal window
    bool stayOnTop = false;   // normal window
    int width = 500;
    int height = 500;
    bool showThumbs = true;
    bool showSearch = true;
};

}
