#include "intelligence/IntelligenceViewParts.h"

#include "components/Theme.h"

#include <QFontDatabase>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

class WidthStrut : public QWidget {
public:
    WidthStrut(int width, QWidget* parent)
        : QWidget(parent)
        , m_width(width)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(0);
    }
    QSize sizeHint() const override { return {m_width, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    int m_width;
};

} // namespace

QWidget* widthStrut(int width, QWidget* parent)
{
    return new WidthStrut(width, parent);
}

QWidget* insetRow(QWidget* content, int horizontal, int vertical, bool faint)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(horizontal, vertical, horizontal, vertical);
    content->setParent(holder);
    column->addWidget(content);
    if (faint) {
        QColor color = Palette::primaryText(currentAppearance());
        color.setAlphaF(0.025);
        holder->setAutoFillBackground(true);
        QPalette palette = holder->palette();
        palette.setColor(QPalette::Window, color);
        holder->setPalette(palette);
    }
    return holder;
}

void setTileBackground(QWidget* widget, QColor color, double opacity, int radius)
{
    color.setAlphaF(opacity);
    widget->setStyleSheet(QString("background: rgba(%1,%2,%3,%4); border-radius: %5px;")
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue())
                              .arg(color.alphaF())
                              .arg(radius));
}

} // namespace korvane::app
