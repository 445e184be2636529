#pragma once

// The screens of the legal documents: one block of a document, the page of
// one document, the Legal window's list and page, the first-start terms
// agreement and the Legal section of Settings. Widgets only draw and forward;
// the texts come from LegalIdentity and LegalMarkdown.
//
// Main thread only.

#include "components/SheetHost.h"
#include "model/AppController.h"
#include "trust/LegalIdentity.h"
#include "trust/LegalMarkdown.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>

class QDialog;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;

namespace korvane::app {


// One block as widgets. Links open in the browser only when https or mailto.
QWidget* makeLegalBlockView(const LegalBlock& block, QWidget* parent = nullptr);
// The width of each cell of a table of `headerCells` header cells: 660
// shared out less 12 between cells.
double legalTableCellWidth(std::size_t headerCells);

// What this copy of the program adds to the documents: the privacy policy's
// sentences about usage counts ("USAGE_COUNTS"), from the controller's one
// answer about them, and about checking for updates ("UPDATE_CHECK"), from
// the build's release page (none: the sentence is left out).
LegalIdentity::Facts legalFacts(const AppController& controller);

// The page of one document ("legal.document.<RAW>"): its "View Online" link
// when it has an online copy, then its blocks, at most 780 wide and centred.
class LegalDocumentView : public QScrollArea {
    Q_OBJECT

public:
    LegalDocumentView(LegalDocument document, const LegalIdentity& identity,
                      const LegalIdentity::Facts& facts, QWidget* parent = nullptr);
    LegalDocument document() const { return m_document; }

private:
    LegalDocument m_document;
};

// The Legal window's content: the six documents in a sidebar
// ("legal.documents") bound to the controller's selection, and the selected
// document's page (the Terms without a selection).
class LegalCenterView : public QWidget {
    Q_OBJECT

public:
    explicit LegalCenterView(AppController& controller, QWidget* parent = nullptr);
    LegalDocumentView* page() const { return m_page; }

private:
    void follow();

    AppController& m_controller;
    QListWidget* m_list;
    QVBoxLayout* m_detail;
    QPointer<LegalDocumentView> m_page;
};

// The first-start agreement ("legal.agreement"), shown in place of the main
// window's content until the user agrees. Return agrees, Escape quits (through
// `quit`); the Terms and the Privacy Policy open in a reading sheet whose
// "Done" (also Return) closes it.
class LegalAgreementView : public QScrollArea {
    Q_OBJECT

public:
    LegalAgreementView(AppController& controller, const LegalIdentity& identity,
                       std::function<void()> quit, QWidget* parent = nullptr);
    // The reading sheet of `document`; closes one already open.
    void read(std::optional<LegalDocument> document);
    SheetHost* readingSheet() const { return m_sheet; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppController& m_controller;
    std::function<void()> m_quit;
    QPointer<SheetHost> m_sheet;
};

// The texts of the agreement, for the page and its tests.
struct LegalAgreementTexts {
    std::string title;         // "Before you use Korvane"
    std::string quit;          // "Quit Korvane"
    std::string agreement;     // "By choosing Agree and Continue, … (version …) …"
    std::string identity;      // the identity sentence; empty when the build names no business
    std::string dataStaysBody; // the first point's body, with the network statement

    static LegalAgreementTexts make(const LegalIdentity& identity, const std::string& termsVersion,
                                    const std::string& networkStatement);
};

// The "Legal" section of Settings: a link per document (each sets the
// selection, then calls `openLegal`) and the acceptance line
// ("settings.legal.acceptance").
QWidget* makeLegalSettingsSection(AppController& controller, const UserDefaults& defaults,
                                  std::function<void()> openLegal, QWidget* parent = nullptr);

} // namespace korvane::app
