#include "intelligence/QRSheet.h"

#include "cleanup/CleanupViewParts.h"
#include "components/ProminentButton.h"
#include "components/SheetHost.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/WindowSurface.h"
#include "support/Localized.h"
#include "system/GuidePrinting.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

QRSheet::QRSheet(const std::string& text, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("qr.sheet");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* heading =
        plainLabel(localized("Scan with your phone", "QR sheet heading"), 13, QFont::Bold, this);
    column->addWidget(heading, 0, Qt::AlignHCenter);

    // Drawn at 320 px and shown at 280 without smoothing, so every module
    // keeps hard edges.
    const QImage code = GuidePrinting::qrCodeImage(text, 320);
    auto* image = new QLabel(this);
    image->setObjectName("qr.code");
    image->setFixedSize(280, 280);
    m_hasCode = !code.isNull();
    if (m_hasCode) {
        image->setPixmap(QPixmap::fromImage(
            code.scaled(280, 280, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        image->setAccessibleName(qt(localized("QR code containing the guide's steps and commands",
                                              "Accessibility label of the guide's QR code")));
    }
    column->addWidget(image, 0, Qt::AlignHCenter);

    auto* caption = makeSecondaryText(localized("The code contains the step titles and commands. "
                                                "Keep the printed guide for the explanations.",
                                                "QR sheet caption"),
                                      10, this);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setFixedWidth(300);
    column->addWidget(caption, 0, Qt::AlignHCenter);

    auto* done = new QPushButton(buttonText(localized("Done", "Button that closes a sheet")), this);
    done->setObjectName("qr.done");
    done->setDefault(true);
    applyProminentButtonStyle(*done);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    column->addWidget(done, 0, Qt::AlignHCenter);
}

void presentQRSheet(QWidget& presenter, const std::string& text)
{
    SheetHost* sheet = SheetHost::present(
        presenter,
        [&text](std::function<void()> dismiss) -> QWidget* {
            return new QRSheet(text, std::move(dismiss));
        },
        {}, QStringLiteral("qr.dialog"));
    applyWindowBackground(sheet);
}

} // namespace korvane::app
