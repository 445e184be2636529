#include "components/SheetHost.h"

#include "model/SheetEvents.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane::app {

namespace {

QPointer<SheetEvents>& reported()
{
    static QPointer<SheetEvents> events;
    return events;
}

int& openSheets()
{
    static int count = 0;
    return count;
}

} // namespace

void SheetHost::reportTo(SheetEvents* events)
{
    reported() = events;
}

int SheetHost::openCount()
{
    return openSheets();
}

SheetHost::SheetHost(QWidget& presenter, std::function<void()> ended, const QString& name)
    : QDialog(presenter.window())
    , m_presenter(&presenter)
    , m_ended(std::move(ended))
{
    setObjectName(name);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setPalette(presenter.window()->palette());
    // The presenter's destructor has run by now: the sheet goes without
    // anything of it being reached again (no finished handler, no content
    // callback into it). Its handlers of the model's signals are still
    // connected until its QObject part ends, so what the end writes to the
    // model waits for the next turn of the loop.
    connect(&presenter, &QObject::destroyed, this, [this] {
        m_dismissing = true;
        hide();
        if (auto ended = std::exchange(m_ended, nullptr))
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(ended));
        end();
        delete this;
    });
}

SheetHost::~SheetHost()
{
    end();
}

SheetHost* SheetHost::present(QWidget& presenter, const ContentMaker& makeContent,
                              std::function<void()> ended, const QString& name)
{
    auto* host = new SheetHost(presenter, std::move(ended), name);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<SheetHost> guard(host);
    host->m_content = makeContent([guard] {
        if (guard)
            guard->dismiss();
    });
    if (host->m_content)
        layout->addWidget(host->m_content);
    host->adjustSize(); // as large as its content asks
    // Placed here, the dialog is not centred over the whole window by Qt.
    host->place();
    presenter.installEventFilter(host);
    if (presenter.window() != &presenter)
        presenter.window()->installEventFilter(host);
    host->m_counted = true;
    ++openSheets();
    if (reported())
        emit reported()->sheetWillBegin();
    host->open();
    return host;
}

QPoint SheetHost::placement(const QRect& page, const QSize& size, const QRect& window)
{
    QPoint at(page.center().x() - size.width() / 2, page.center().y() - size.height() / 2);
    if (size.width() > page.width())
        at.setX(page.right() + 1 - size.width());
    at.setX(std::clamp(at.x(), window.left(),
                       std::max(window.left(), window.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), window.top(),
                       std::max(window.top(), window.bottom() + 1 - size.height())));
    return at;
}

void SheetHost::place()
{
    if (!m_presenter || !m_presenter->window())
        return;
    QWidget* window = m_presenter->window();
    const QRect page(m_presenter->mapToGlobal(QPoint(0, 0)), m_presenter->size());
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    move(placement(page, frameGeometry().size(), frame));
}

void SheetHost::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    place();
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        place();
    return QDialog::eventFilter(watched, event);
}

void SheetHost::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    if (isVisible()) {
        close();
    } else {
        end();
        deleteLater();
    }
}

void SheetHost::cancelFromWindow()
{
    if (auto* cancellable = dynamic_cast<CancellableSheet*>(m_content.data()))
        cancellable->cancelSheet();
    else
        dismiss();
}

void SheetHost::reject()
{
    // Escape (and QDialog's own close handling, once dismissing).
    if (m_dismissing)
        QDialog::reject();
    else
        cancelFromWindow();
}

void SheetHost::closeEvent(QCloseEvent* event)
{
    // The window's close button asks as Escape does; a close the program
    // makes (the application closing its windows) is a dismissal.
    if (!m_dismissing && event->spontaneous()) {
        event->ignore();
        cancelFromWindow();
        return;
    }
    m_dismissing = true;
    QDialog::closeEvent(event);
}

void SheetHost::done(int result)
{
    QDialog::done(result);
    end();
}

void SheetHost::end()
{
    if (m_hasEnded)
        return;
    m_hasEnded = true;
    if (m_counted) {
        --openSheets();
        if (reported())
            emit reported()->sheetDidEnd();
    }
    if (m_ended) {
        const auto ended = std::move(m_ended);
        m_ended = nullptr;
        ended();
    }
}

} // namespace korvane::app
