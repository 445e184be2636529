#pragma once

// The QR code of a guide's short text: a heading, the code drawn with hard
// module edges in a 280 × 280 frame (nothing there when the text cannot be
// encoded), a caption and "Done", which answers Return. Main thread.

#include <QWidget>
#include <functional>
#include <string>

namespace korvane::app {

class QRSheet : public QWidget {
public:
    QRSheet(const std::string& text, std::function<void()> dismiss, QWidget* parent = nullptr);

    // Whether a code is shown.
    bool hasCode() const { return m_hasCode; }

private:
    bool m_hasCode = false;
};

// The QR sheet presented over `presenter` (through the sheet host) until
// "Done", Escape or the presenter going.
void presentQRSheet(QWidget& presenter, const std::string& text);

} // namespace korvane::app
