#include "window/DetailPages.h"

#include "components/Components.h"
#include "model/AppModel.h"
#include "support/Localized.h"
#include "system/AppLog.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <map>

namespace korvane::app {

namespace {

std::map<DetailPageKind, DetailPageFactory>& pages()
{
    static std::map<DetailPageKind, DetailPageFactory> registry;
    return registry;
}

std::map<SheetKind, SheetFactory>& sheets()
{
    static std::map<SheetKind, SheetFactory> registry;
    return registry;
}

} // namespace

void registerDetailPage(DetailPageKind kind, DetailPageFactory factory)
{
    pages()[kind] = std::move(factory);
}

void registerSheet(SheetKind kind, SheetFactory factory)
{
    sheets()[kind] = std::move(factory);
}

QWidget* makeLoadingPage()
{
    auto* page = new QWidget;
    page->setObjectName("detail.loading");
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* spinner = new QProgressBar(page);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    const std::string text = localized("Loading history…", "Shown while the stored history loads");
    auto* label = plainLabel(text, 13, std::nullopt, page);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    page->setAccessibleName(QString::fromStdString(text));
    return page;
}

namespace {

// What a kind nobody registered gets: nothing to see, and a logged fault.
QWidget* unregistered(const char* what, int kind)
{
    appLog().error("No {} is registered for kind {}", what, kind);
    auto* blank = new QWidget;
    blank->setObjectName("detail.unregistered");
    return blank;
}

} // namespace

bool hasDetailPage(DetailPageKind kind)
{
    if (kind == DetailPageKind::loading)
        return true;
    const auto found = pages().find(kind);
    return found != pages().end() && found->second;
}

bool hasSheet(SheetKind kind)
{
    const auto found = sheets().find(kind);
    return found != sheets().end() && found->second;
}

QWidget* makeDetailPage(AppModel& model, const DetailPage& page)
{
    if (page.kind == DetailPageKind::loading)
        return makeLoadingPage();
    if (const auto found = pages().find(page.kind); found != pages().end() && found->second)
        if (QWidget* built = found->second(model, page))
            return built;
    return unregistered("page", static_cast<int>(page.kind));
}

QWidget* makeSheet(SheetKind kind, AppModel& model, std::function<void()> dismiss)
{
    if (const auto found = sheets().find(kind); found != sheets().end() && found->second)
        if (QWidget* built = found->second(model, dismiss))
            return built;
    return unregistered("sheet", static_cast<int>(kind));
}

} // namespace korvane::app
