#include "window/DetailPages.h"

#include "components/Components.h"
#include "model/AppModel.h"
#include "support/Localized.h"

#include <QProgressBar>
#include <QPushButton>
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

QWidget* makePlaceholderPage(const std::string& name)
{
    auto* page = new QWidget;
    page->setObjectName("detail.placeholder");
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    auto* title = plainLabel(name, 22, QFont::DemiBold, page);
    title->setObjectName("detail.placeholderTitle");
    column->addWidget(title);
    column->addStretch(1);
    page->setAccessibleName(QString::fromStdString(name));
    return page;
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

QWidget* makeDetailPage(AppModel& model, const DetailPage& page)
{
    if (page.kind == DetailPageKind::loading)
        return makeLoadingPage();
    if (const auto found = pages().find(page.kind); found != pages().end() && found->second)
        if (QWidget* built = found->second(model, page))
            return built;
    return makePlaceholderPage(page.title.value_or(detailPageName(page.kind)));
}

std::string sheetName(SheetKind kind)
{
    switch (kind) {
    case SheetKind::cleanup:
        return localized("Clean Up", "Placeholder sheet name");
    case SheetKind::aiCleanup:
        return localized("Apple Intelligence Clean Up", "Placeholder sheet name");
    case SheetKind::permissionSetup:
        return localized("Privacy Setup", "Placeholder sheet name");
    case SheetKind::usageCountsNotice:
        return localized("Anonymous Usage Counts", "Placeholder sheet name");
    case SheetKind::appUninstall:
        return localized("Uninstall", "Placeholder sheet name");
    case SheetKind::largestFileRemoval:
        return localized("Review Large Files", "Placeholder sheet name");
    case SheetKind::duplicateRemoval:
        return localized("Review Duplicates", "Placeholder sheet name");
    }
    return {};
}

QWidget* makeSheet(SheetKind kind, AppModel& model, std::function<void()> dismiss)
{
    if (const auto found = sheets().find(kind); found != sheets().end() && found->second)
        if (QWidget* built = found->second(model, dismiss))
            return built;
    auto* content = makePlaceholderPage(sheetName(kind));
    auto* close = new QPushButton(
        QString::fromStdString(localized("Close", "Closes a placeholder sheet")), content);
    close->setObjectName("sheet.close");
    QObject::connect(close, &QPushButton::clicked, content, [dismiss] { dismiss(); });
    static_cast<QVBoxLayout*>(content->layout())->addWidget(close, 0, Qt::AlignRight);
    return content;
}

} // namespace korvane::app
