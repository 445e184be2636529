#include "intelligence/AITechnicalDetails.h"

#include "cleanup/CleanupViewParts.h"
#include "components/Components.h"
#include "components/QtText.h"
#include "components/Theme.h"
#include "intelligence/AIPresentation.h"
#include "intelligence/IntelligenceViewParts.h"
#include "model/AppModel.h"
#include "recipes/AIAssetGroupInfo.h"
#include "support/DateText.h"
#include "support/Localized.h"
#include "vocabulary/StorageCategory.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::app {

namespace AP = AIPresentation;

namespace {

} // namespace

std::string appleIntelligenceSettingsName()
{
    return localized("Apple Intelligence & Siri",
                     "Pane in macOS System Settings; use the name macOS shows");
}

QWidget* makeAIStorageSection(AppModel& model, const AppleIntelligenceReport& report,
                              QWidget* parent)
{
    auto* section = new GroupedSection(
        localized("Model folders", "Apple Intelligence technical details: section title"),
        std::nullopt,
        localized("These folders are in /System/Library/AssetsV2. Apple does not document their "
                  "names, so descriptions are inferred and include a confidence level.",
                  "Apple Intelligence technical details: model folders"),
        std::nullopt, nullptr, parent);
    section->setObjectName("ai.modelFolders");
    const auto secondary = Palette::secondaryText(currentAppearance());
    if (report.assetGroups.empty()) {
        section->addRow(
            insetRow(makeSecondaryText(AP::emptyModelFoldersText(model.latestScan().has_value()), 13),
                     16, 10));
        return section;
    }
    using Family = AIAssetGroupInfo::Family;
    for (Family family : {Family::appleIntelligence, Family::siri, Family::translation,
                          Family::other}) {
        bool headed = false;
        for (const auto& group : report.assetGroups) {
            if (group.family != family)
                continue;
            if (!headed) {
                auto* heading = plainLabel(title(family), 10, QFont::DemiBold);
                setTextColor(heading, secondary);
                auto* holder = insetRow(heading, 16, 6, true);
                holder->setObjectName("ai.familyHeading");
                section->addRow(holder);
                headed = true;
            }
            auto* row = new QWidget;
            row->setObjectName("ai.modelFolder");
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            names->addWidget(plainLabel(group.displayName, 13, std::nullopt, row));
            names->addWidget(makeSecondaryText(group.detail, 10, row));
            line->addLayout(names, 1);
            line->addWidget(new ConfidenceText(group.confidence, row), 0, Qt::AlignVCenter);
            QLabel* size = nullptr;
            if (group.bytes) {
                size = new BytesText(*group.bytes, false, row);
            } else {
                size = plainLabel("\u2014", 13, std::nullopt, row);
                setTextColor(size, secondary);
            }
            size->setFixedWidth(80);
            size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(size, 0, Qt::AlignVCenter);
            section->addRow(insetRow(row, 16, 10));
        }
    }
    std::string lastGrew = localized("No growth recorded", "Apple Intelligence: never grew");
    if (report.lastGrew)
        lastGrew = DateText::mediumDateShortTime(*report.lastGrew, TextLocale::current());
    section->addRow(makeFactRow(localized("Change in 7 days", "Apple Intelligence fact"),
                                AP::change7dText(report.change7d)));
    section->addRow(makeFactRow(localized("Last grew", "Apple Intelligence fact"), lastGrew));
    section->addRow(makeFactRow(localized("Returned after removal", "Apple Intelligence fact"),
                                report.regrowth ? localized("Yes", "Fact value")
                                                : localized("No", "Fact value")));
    return section;
}

QWidget* makeAISettingsDetails(AppModel& model, const AppleIntelligenceReport& report,
                               QWidget* parent)
{
    auto* section = new GroupedSection(
        localized("Related settings", "Apple Intelligence technical details: section title"),
        std::nullopt, std::nullopt,
        localized("Apps can't change Apple Intelligence settings, and no app can remove protected "
                  "models from a running Mac.",
                  "Apple Intelligence technical details: related settings"),
        nullptr, parent);
    section->setObjectName("ai.relatedSettings");
    const auto secondary = Palette::secondaryText(currentAppearance());
    QPointer<AppModel> weak(&model);
    const auto row = [&](std::string_view symbol, const std::string& title,
                         const std::string& subtitle, const std::string& buttonTitle,
                         const char* identifier, std::string_view address,
                         const std::string& paneName) {
        auto* button = new QPushButton(buttonText(buttonTitle));
        if (identifier)
            button->setObjectName(identifier);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button,
                         [weak, address = std::string(address), paneName] {
                             if (weak)
                                 weak->openSystemSettings(address, paneName);
                         });
        section->addRow(makeSettingsRow(symbolGlyph(symbol), secondary, title, subtitle,
                                        std::nullopt, button),
                        50);
    };
    row(symbolName(StorageCategory::appleIntelligence),
        localized("Apple Intelligence", "Related settings row"),
        localized("Turn it on or off in System Settings.", "Related settings row"),
        localized("Open Settings", "Button that opens a settings pane"), "ai.openSettings",
        appleIntelligenceSettingsAddress, appleIntelligenceSettingsName());
    row("text.bubble", localized("Summaries and Writing Tools", "Related settings row"),
        localized("Notification summaries are controlled in Notifications settings.",
                  "Related settings row"),
        localized("Open Notifications", "Button that opens the Notifications settings"), nullptr,
        "x-apple.systempreferences:com.apple.Notifications-Settings.extension",
        localized("Notifications", "Pane in macOS System Settings; use the name macOS shows"));
    if (report.hasSeparateSiriChoices())
        row("slider.horizontal.3", localized("Siri and feature settings", "Related settings row"),
            localized("macOS 27 has separate choices for Siri and individual features.",
                      "Related settings row"),
            localized("Open Settings", "Button that opens a settings pane"), nullptr,
            appleIntelligenceSettingsAddress, appleIntelligenceSettingsName());
    return section;
}

QWidget* makeAIDetailsSection(const AppleIntelligenceReport& report, QWidget* parent)
{
    auto* section = new GroupedSection(
        localized("System information", "Apple Intelligence technical details: section title"),
        std::nullopt, std::nullopt, std::nullopt, nullptr, parent);
    section->setObjectName("ai.systemInformation");
    // A system without a macOS version shows its distribution's name and
    // version instead.
    if (report.system.hasMacOSVersion())
        section->addRow(
            makeFactRow(localized("macOS", "Apple Intelligence fact: the system version"),
                        report.system.osVersion + " (" + report.system.osBuild + ")"));
    else
        section->addRow(makeFactRow(localized("System", "Apple Intelligence fact: the system"),
                                    report.system.displayVersion()));
    section->addRow(makeFactRow(localized("Apple Intelligence", "Apple Intelligence fact"),
                                report.availability.explanation()));
    section->addRow(makeFactRow(localized("Siri", "Apple Intelligence fact"),
                                AP::siriText(report.siri),
                                localized("Read from a system preference that Apple doesn't "
                                          "document; shown for information only.",
                                          "Apple Intelligence fact: where Siri's state comes from")));
    std::string restrictions;
    for (const auto& line : AP::restrictionLines(report))
        restrictions += (restrictions.empty() ? "" : "\n") + line;
    section->addRow(makeFactRow(
        localized("Restrictions", "Apple Intelligence: limits set by a configuration profile"),
        restrictions));
    section->addRow(makeFactRow(localized("Storage alert", "Apple Intelligence fact"),
                                AP::storageAlertText(report)));
    return section;
}

} // namespace korvane::app
